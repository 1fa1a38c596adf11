/*
 * Scans the arguments once, left to right. The two flags are set wherever they appear, and words
 * not starting with "--" accumulate in order as command words. Each known option consumes the next
 * argument as its value, and a repeated option keeps its last value. Two checks after the scan
 * forbid combining --init-demo with a command and --ppp-secrets with anything but serving.
 */
#include "server/ServiceOptions.h"

namespace qovane::service {
namespace {

// These are accepted alongside any command; whether the given command uses them is not decided
// here.
const QStringList commandValueOptions = {QStringLiteral("--expires"), QStringLiteral("--online-limit"),
                                         QStringLiteral("--test-minutes"), QStringLiteral("--info"),
                                         QStringLiteral("--days")};

} // namespace

ServiceOptions parseServiceOptions(const QStringList& arguments) {
    ServiceOptions options;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QLatin1String("--init-demo")) {
            options.initDemo = true;
            continue;
        }
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            options.help = true;
            continue;
        }
        // Checked after -h, so any other single-dash argument, a lone "-" included, becomes a
        // command word.
        if (!argument.startsWith(QLatin1String("--"))) {
            options.commandWords.append(argument);
            continue;
        }
        const bool known = argument == QLatin1String("--config") || argument == QLatin1String("--listen") ||
                           argument == QLatin1String("--db") || argument == QLatin1String("--ppp-secrets") ||
                           commandValueOptions.contains(argument);
        if (!known)
            throw UsageError(QStringLiteral("unknown option %1").arg(argument));
        // A value-taking option given as the last argument, as in {"--db"}, is refused here.
        if (i + 1 >= arguments.size())
            throw UsageError(QStringLiteral("%1 needs a value").arg(argument));
        // The pre-increment consumes the value so the loop never reads it as a word or option:
        // {"--info", "--x"} stores "--x" under --info.
        const QString value = arguments.at(++i);
        if (argument == QLatin1String("--config"))
            options.configPath = value;
        else if (argument == QLatin1String("--listen"))
            options.listenAddress = value;
        else if (argument == QLatin1String("--db"))
            options.databasePath = value;
        else if (argument == QLatin1String("--ppp-secrets"))
            options.pppSecretsPath = value;
        else
            options.commandOptions.insert(argument, value);
    }
    // Checked after the whole scan, so the order of --init-demo and command words makes no
    // difference.
    if (options.initDemo && !options.commandWords.isEmpty())
        throw UsageError(QStringLiteral("--init-demo takes no command"));
    // Refused whenever --init-demo or a command word is present, so a secrets path is only kept
    // when serving.
    if (!options.pppSecretsPath.isEmpty() && (options.initDemo || !options.commandWords.isEmpty()))
        throw UsageError(QStringLiteral("--ppp-secrets is for serving"));
    return options;
}

QString serviceUsage() {
    return QStringLiteral(
        "usage: qovane-service [--config FILE] [--listen ADDR] [--db FILE] [--ppp-secrets FILE]\n"
        "       qovane-service [--config FILE] --db FILE --init-demo\n"
        "       qovane-service [--config FILE] [--db FILE] COMMAND\n"
        "commands:\n"
        "  user add NAME PASSWORD [--expires YYYY-MM-DD] [--online-limit N] [--test-minutes N] [--info TEXT]\n"
        "  card add ID PASSWORD --days N [--expires YYYY-MM-DD]\n"
        "  line add REGION NAME HOST RATE MARKNUM L2TPSTATUS MODE [MODEKEY]\n"
        "  set KEY VALUE      (KEY: version, update-mode, download-url, interval, bypass, main, registration)\n"
        "  sessions\n"
        "A PASSWORD of \"-\" is read from the first line of standard input.\n"
        "--ppp-secrets keeps the dial credentials issued for marknum 2 lines in FILE, a pppd secrets file.\n");
}

} // namespace qovane::service
