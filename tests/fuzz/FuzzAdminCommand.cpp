// The admin command line: options read back the same once written out again, a command either
// runs or is a usage error (never a database failure), a password never shows in what the
// command prints, and what a command stores reaches the client unchanged: every line added so
// far through the line list the client parses, a setting through the version check record the
// client reads.
//
// Input: up to maxCommands command lines separated by 0x1E bytes, run one after the other on
// one database; each is the arguments after the program name, separated by NUL bytes. A
// PASSWORD of "-" reads standardInput.

#include "engine/lines/LineCatalog.h"
#include "protocol/NetworkCheckRecord.h"
#include "protocol/Scramble.h"
#include "server/AccountStore.h"
#include "server/AdminCommands.h"
#include "server/LineAnswers.h"
#include "server/LineDocument.h"
#include "server/LineStore.h"
#include "tests/fuzz/FuzzCheck.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string_view>

using namespace qovane;
using namespace qovane::service;

namespace {

const QString standardInput = QStringLiteral("piped-sécret-7f3a");
// User and card additions hash at the product's cost; a few commands keep inputs fast.
constexpr int maxCommands = 4;

QStringList argumentsOf(std::string_view text) {
    QStringList arguments;
    while (true) {
        const std::size_t end = std::min(text.find('\0'), text.size());
        arguments.append(QString::fromUtf8(text.data(), qsizetype(end)));
        if (end == text.size())
            return arguments;
        text.remove_prefix(end + 1);
    }
}

// The options as arguments again, in a canonical order.
QStringList argumentsFor(const ServiceOptions& options) {
    const ServiceOptions defaults;
    QStringList arguments;
    const std::pair<const char*, QString ServiceOptions::*> valued[] = {
        {"--config", &ServiceOptions::configPath},
        {"--listen", &ServiceOptions::listenAddress},
        {"--db", &ServiceOptions::databasePath},
        {"--ppp-secrets", &ServiceOptions::pppSecretsPath}};
    for (const auto& [name, member] : valued)
        if (options.*member != defaults.*member)
            arguments << QLatin1String(name) << options.*member;
    if (options.initDemo)
        arguments << QStringLiteral("--init-demo");
    if (options.help)
        arguments << QStringLiteral("--help");
    arguments << options.commandWords;
    for (auto it = options.commandOptions.cbegin(); it != options.commandOptions.cend(); ++it)
        arguments << it.key() << it.value();
    return arguments;
}

void checkOptionsRoundTrip(const ServiceOptions& options) {
    const ServiceOptions again = parseServiceOptions(argumentsFor(options));
    FUZZ_CHECK(again.configPath == options.configPath && again.listenAddress == options.listenAddress);
    FUZZ_CHECK(again.databasePath == options.databasePath && again.pppSecretsPath == options.pppSecretsPath);
    FUZZ_CHECK(again.initDemo == options.initDemo && again.help == options.help);
    FUZZ_CHECK(again.commandWords == options.commandWords && again.commandOptions == options.commandOptions);
}

struct Outcome {
    bool refused = false;
    int exitCode = 0;
    QString shown; // standard output, standard error and the usage error's message
};

Outcome run(ServiceDatabase& database, const ServiceOptions& options) {
    std::istringstream in(standardInput.toStdString() + "\n");
    std::ostringstream out;
    std::ostringstream err;
    AdminConsole console{in, out, err};
    Outcome outcome;
    try {
        outcome.exitCode = runAdminCommand(database, AppConfig(), options, console, QDate(2026, 3, 1));
    } catch (const UsageError& error) {
        outcome.refused = true;
        outcome.shown = QString::fromUtf8(error.what());
    }
    outcome.shown += QString::fromStdString(out.str()) + QString::fromStdString(err.str());
    return outcome;
}

bool adds(const QStringList& words, const char* what) {
    return words.value(0) == QLatin1String(what) && words.value(1) == QLatin1String("add");
}

// The messages are ASCII, so a password with other characters that no other argument holds
// can only appear in them by being shown.
void checkPasswordNotShown(const ServiceOptions& options, const Outcome& outcome) {
    const QStringList& words = options.commandWords;
    if (!adds(words, "user") && !adds(words, "card"))
        return;
    const QString password = words.value(3) == QLatin1String("-") ? standardInput : words.value(3);
    bool distinctive = false;
    for (QChar c : password)
        distinctive = distinctive || c.unicode() > 0x7F;
    for (qsizetype i = 0; i < words.size(); ++i)
        distinctive = distinctive && (i == 3 || !words.at(i).contains(password));
    for (const QString& value : options.commandOptions)
        distinctive = distinctive && !value.contains(password);
    if (distinctive)
        FUZZ_CHECK(!outcome.shown.contains(password));
}

// The client finds a line by region and name, so each added line must be found with its own
// fields: its region listed as given, its name leading to its value.
void checkLinesReachClient(ServiceDatabase& database, const QList<QStringList>& addedLines) {
    const ScrambleConstants scramble = AppConfig().protocol.scramble;
    const auto catalog = LineCatalog::parse(buildLineDocument(LineStore(database).all(), scramble));
    for (const QStringList& words : addedLines) {
        const QString region = words.at(2);
        FUZZ_CHECK(catalog->regions().contains(region));
        FUZZ_CHECK(catalog->linesOf(region).contains(words.at(3)));
        const QStringList fields = catalog->lineValue(region, words.at(3)).split(QLatin1Char(','));
        FUZZ_CHECK(fields.size() == 5);
        FUZZ_CHECK(unscrambleLineAddress(fields.at(0), scramble) == words.at(4));
        FUZZ_CHECK(fields.at(1) == words.at(5) && fields.at(2) == words.at(6));
        FUZZ_CHECK(fields.at(3) == words.at(7) + QLatin1Char('|') + words.at(8));
        FUZZ_CHECK(fields.at(4) == words.value(9));
    }
}

void checkSettingReachesClient(ServiceDatabase& database, const QString& key, const QString& value) {
    ServiceContext context{database, AppConfig()};
    const NetworkCheckRecord record = parseNetworkCheckRecord(answerVersionCheck(context, QStringLiteral("10.1.2.3")));
    FUZZ_CHECK(record.publicIp == QLatin1String("10.1.2.3"));
    if (key == QLatin1String("version"))
        FUZZ_CHECK(record.latestVersion == value);
    else if (key == QLatin1String("update-mode"))
        FUZZ_CHECK(record.updateMode == value);
    else if (key == QLatin1String("interval"))
        FUZZ_CHECK(record.statusReportInterval.toInt() == value.toInt());
    else if (key == QLatin1String("bypass"))
        FUZZ_CHECK(record.bypassHostIp == value);
    else if (key == QLatin1String("main"))
        FUZZ_CHECK(record.otherHost == value);
}

void checkStored(ServiceDatabase& database, const ServiceOptions& options, QList<QStringList>& addedLines) {
    const QStringList& words = options.commandWords;
    if (adds(words, "user")) {
        const auto account = AccountStore(database, ProtocolConstants()).find(words.at(2));
        FUZZ_CHECK(account && !account->name.isEmpty() && account->password.iterations > 0);
    } else if (adds(words, "line")) {
        addedLines.append(words);
        checkLinesReachClient(database, addedLines);
    } else if (words.value(0) == QLatin1String("set")) {
        checkSettingReachesClient(database, words.at(1), words.at(2));
    }
}

void runCommandLine(ServiceDatabase& database, std::string_view text, QList<QStringList>& addedLines) {
    ServiceOptions options;
    try {
        options = parseServiceOptions(argumentsOf(text));
    } catch (const UsageError&) {
        return;
    }
    checkOptionsRoundTrip(options);
    if (options.commandWords.isEmpty() || options.initDemo || options.help)
        return;
    const Outcome outcome = run(database, options);
    FUZZ_CHECK(outcome.refused || outcome.exitCode == 0 || outcome.exitCode == failureExitCode);
    checkPasswordNotShown(options, outcome);
    if (!outcome.refused && outcome.exitCode == 0)
        checkStored(database, options, addedLines);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ServiceDatabase database(QStringLiteral(":memory:"));
    QList<QStringList> addedLines;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    for (int i = 0; i < maxCommands && !rest.empty(); ++i) {
        const std::size_t end = std::min(rest.find('\x1e'), rest.size());
        runCommandLine(database, rest.substr(0, end), addedLines);
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    return 0;
}
