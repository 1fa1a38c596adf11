/*
 * Carries out the operator's admin commands. Each handler first checks the word count and the
 * options, then converts every argument through the argument checks, and only then reaches the
 * database through the matching store. runAdminCommand picks the handler from the first one or two
 * words. Malformed arguments escape as UsageError. A clash with existing content is written to
 * console.err and answers failureExitCode, while success prints one line to console.out and
 * answers 0.
 */
#include "server/AdminCommands.h"

#include "server/AccountStore.h"
#include "server/AdminArguments.h"
#include "server/CardStore.h"
#include "server/LineStore.h"
#include "server/ServiceSettings.h"
#include "server/SessionStore.h"

#include <QDateTime>

#include <optional>
#include <ostream>

namespace qovane::service {
namespace {

// Lets a QString go straight onto the console streams, written as its UTF-8 bytes.
std::ostream& operator<<(std::ostream& stream, const QString& text) {
    return stream << text.toStdString();
}

int addUser(ServiceDatabase& database, const AppConfig& config, const ServiceOptions& options, AdminConsole& console,
            const QDate& today) {
    // Four words: user, add, NAME and PASSWORD.
    requireWordCount(options, 4, 4,
                     QStringLiteral("user add NAME PASSWORD [--expires YYYY-MM-DD] [--online-limit N] "
                                    "[--test-minutes N] [--info TEXT]"));
    requireOnlyOptions(options,
                       {QStringLiteral("--expires"), QStringLiteral("--online-limit"), QStringLiteral("--test-minutes"),
                        QStringLiteral("--info")},
                       QStringLiteral("user add"));
    NewAccount account;
    account.name = plainText(QStringLiteral("NAME"), options.commandWords.at(2), {});
    account.password = passwordArgument(options.commandWords.at(3), console.in);
    // Defaults: expiry one year after the today the caller passes, a limit of one, and no test
    // minutes when the option is absent; --online-limit also accepts 0.
    account.expires = dateOption(options, "--expires").value_or(today.addYears(1));
    account.onlineLimit = countOption(options, "--online-limit", 0).value_or(1);
    account.testMinutes = countOption(options, "--test-minutes", 0);
    // An absent --info gives an empty string.
    account.info = options.commandOptions.value(QStringLiteral("--info"));
    // add answers false only for a taken name, so that is the one refusal reported here.
    if (!AccountStore(database, config.protocol).add(account)) {
        console.err << "qovane-service: user " << account.name << " already exists\n";
        return failureExitCode;
    }
    console.out << "user added: " << account.name << "\n";
    return 0;
}

int addCard(ServiceDatabase& database, const ServiceOptions& options, AdminConsole& console) {
    requireWordCount(options, 4, 4, QStringLiteral("card add ID PASSWORD --days N [--expires YYYY-MM-DD]"));
    requireOnlyOptions(options, {QStringLiteral("--days"), QStringLiteral("--expires")}, QStringLiteral("card add"));
    const QString id = plainText(QStringLiteral("ID"), options.commandWords.at(2), {});
    const QString password = passwordArgument(options.commandWords.at(3), console.in);
    // --days is read as optional and then demanded, so a missing option gets its own message,
    // while a value below 1 is already refused by countOption.
    const std::optional<int> days = countOption(options, "--days", 1);
    if (!days)
        throw UsageError(QStringLiteral("card add needs --days N"));
    // An absent --expires passes an invalid QDate, which CardStore stores as NULL, a card that
    // never expires.
    if (!CardStore(database).add(id, password, *days, dateOption(options, "--expires").value_or(QDate()))) {
        console.err << "qovane-service: card " << id << " already exists\n";
        return failureExitCode;
    }
    console.out << "card added: " << id << "\n";
    return 0;
}

// The client looks regions and lines up regardless of letter case and always finds the first of
// a name, so a line under a region spelt another way, or named like one already in its region,
// could never be picked. Answers what it clashes with, if anything.
std::optional<QString> lineClash(ServiceDatabase& database, const LineEntry& line) {
    // Both names are folded the same way, e.g. "Asia" and "ASIA" compare equal, matching the
    // client's case-blind lookup.
    const QString region = line.region.toCaseFolded();
    const QString name = line.name.toCaseFolded();
    for (const LineEntry& existing : LineStore(database).all()) {
        if (existing.region.toCaseFolded() != region)
            continue;
        if (existing.region != line.region)
            return QStringLiteral("region %1 is already listed as %2").arg(line.region, existing.region);
        if (existing.name.toCaseFolded() == name)
            return QStringLiteral("line %1 already exists in %2").arg(existing.name, existing.region);
    }
    return std::nullopt;
}

// The fields end up inside "[region]" and "name=a,b,c,d|e,f" lines, so the characters that
// would break that structure are refused, and so is a name starting with ";": the client reads
// such a line as a comment and the line would never be offered.
int addLine(ServiceDatabase& database, const ServiceOptions& options, AdminConsole& console) {
    // Nine words when MODEKEY is left out and ten with it; MODEKEY is the only field allowed to be
    // empty.
    requireWordCount(options, 9, 10,
                     QStringLiteral("line add REGION NAME HOST RATE MARKNUM L2TPSTATUS MODE [MODEKEY]"));
    requireOnlyOptions(options, {}, QStringLiteral("line add"));
    const QStringList& words = options.commandWords;
    LineEntry line;
    line.region = lineListText(QStringLiteral("REGION"), words.at(2), QStringLiteral("[],"));
    line.name = lineListText(QStringLiteral("NAME"), words.at(3), QStringLiteral("=,[]"));
    if (line.name.startsWith(QLatin1Char(';')))
        throw UsageError(QStringLiteral("NAME must not begin with \";\""));
    line.host = lineHostText(words.at(4));
    line.rate = lineListText(QStringLiteral("RATE"), words.at(5), QStringLiteral(","));
    line.marknum = lineListText(QStringLiteral("MARKNUM"), words.at(6), QStringLiteral(","));
    line.l2tpStatus = lineListText(QStringLiteral("L2TPSTATUS"), words.at(7), QStringLiteral(",|"));
    line.mode = lineListText(QStringLiteral("MODE"), words.at(8), QStringLiteral(",|"));
    line.modeKey =
        words.size() > 9 ? lineListText(QStringLiteral("MODEKEY"), words.at(9), QStringLiteral(","), true) : QString();
    // The clash check runs before add, so nothing is written for a line the client could never
    // pick.
    if (const auto clash = lineClash(database, line)) {
        console.err << "qovane-service: " << *clash << "\n";
        return failureExitCode;
    }
    LineStore(database).add(line);
    console.out << "line added: " << line.region << " " << line.name << "\n";
    return 0;
}

int setValue(ServiceDatabase& database, const ServiceOptions& options, AdminConsole& console) {
    // Built once and used for both the usage text and the unknown-key message.
    const QString keys = settingKeys().join(QStringLiteral(", "));
    requireWordCount(options, 3, 3, QStringLiteral("set KEY VALUE (KEY: %1)").arg(keys));
    requireOnlyOptions(options, {}, QStringLiteral("set"));
    // The key is word 1 because set has no sub-command word.
    const QString key = options.commandWords.at(1);
    const QString value = options.commandWords.at(2);
    if (!settingKeys().contains(key))
        throw UsageError(QStringLiteral("unknown key %1; keys: %2").arg(key, keys));
    // Knowing the key is not enough: the value must also suit it, and settingValueProblem answers
    // the reason when it does not.
    if (const auto problem = settingValueProblem(key, value))
        throw UsageError(*problem);
    storeSetting(database, key, value);
    console.out << key << " = " << value << "\n";
    return 0;
}

// Shown in the machine's local time, to the second.
QString timeText(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

int listSessions(ServiceDatabase& database, const ServiceOptions& options, AdminConsole& console) {
    requireWordCount(options, 1, 1, QStringLiteral("sessions"));
    requireOnlyOptions(options, {}, QStringLiteral("sessions"));
    for (const SessionRecord& session : SessionStore(database).all()) {
        // A negative end time marks a session still open, which is shown as "online".
        const QString end = session.endedAtMs < 0 ? QStringLiteral("online") : timeText(session.endedAtMs);
        const QStringList fields{session.uniqueId,
                                 session.account,
                                 session.serverAddress,
                                 timeText(session.startedAtMs),
                                 end,
                                 QString::number(session.bytesSent),
                                 QString::number(session.bytesReceived)};
        // Tab-separated with one session per line, so the output can be cut or parsed.
        console.out << fields.join(QLatin1Char('\t')) << "\n";
    }
    return 0;
}

} // namespace

int runAdminCommand(ServiceDatabase& database, const AppConfig& config, const ServiceOptions& options,
                    AdminConsole& console, const QDate& today) {
    const QStringList& words = options.commandWords;
    // value() answers an empty string past the end, so an empty command reaches the
    // unknown-command error instead of failing in at().
    const QString command = words.value(0);
    // A user, card or line word without "add" after it also falls through to the unknown-command
    // error.
    const bool adds = words.value(1) == QLatin1String("add");
    if (command == QLatin1String("user") && adds)
        return addUser(database, config, options, console, today);
    if (command == QLatin1String("card") && adds)
        return addCard(database, options, console);
    if (command == QLatin1String("line") && adds)
        return addLine(database, options, console);
    if (command == QLatin1String("set"))
        return setValue(database, options, console);
    if (command == QLatin1String("sessions"))
        return listSessions(database, options, console);
    // Only the first two words: a mistyped command may still carry a password further on.
    throw UsageError(QStringLiteral("unknown command \"%1\"").arg(words.mid(0, 2).join(QLatin1Char(' '))));
}

} // namespace qovane::service
