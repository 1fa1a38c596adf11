/*
 * Parses the command line, loads the configuration and starts one of three runs: a configuration
 * check that prints where the configuration came from, a headless client driven by options, or the
 * windowed client. A QApplication, which needs a display, is made only when windows are needed, so
 * headless runs, checks, help and version work without one. Parse and configuration errors print a
 * prefixed message on standard error and return configErrorExitCode; headless option errors return
 * the usage exit code.
 */
#include "app/gui/ClientGui.h"
#include "app/headless/HeadlessClient.h"
#include "core/config/ConfigLoader.h"

#ifdef _WIN32
#include "app/windows/ParentConsole.h"
#endif

#include <QApplication>
#include <QCommandLineParser>
#include <QTextStream>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

namespace {

// Errors go to standard error with the program name in front, leaving standard output to the
// headless event lines and the check result.
void fail(const QString& message) {
    std::fprintf(stderr, "qovane: %s\n", qPrintable(message));
}

// Holds every option, so main can register them and runHeadless can query the parser with the same
// objects; options given a third argument take a value.
struct CommandLine {
    QCommandLineOption config{QStringLiteral("config"), QStringLiteral("Read the configuration from FILE."),
                              QStringLiteral("FILE")};
    QCommandLineOption checkConfig{QStringLiteral("check-config"), QStringLiteral("Check the configuration and exit.")};
    QCommandLineOption headless{QStringLiteral("headless"),
                                QStringLiteral("Run without windows, printing one line per event.")};
    QCommandLineOption user{QStringLiteral("user"), QStringLiteral("Sign in as NAME (headless)."),
                            QStringLiteral("NAME")};
    QCommandLineOption passwordStdin{QStringLiteral("password-stdin"),
                                     QStringLiteral("Read the password from the first line of standard input.")};
    QCommandLineOption language{QStringLiteral("language"), QStringLiteral("Interface language: zh, en or tw."),
                                QStringLiteral("LANGUAGE")};
    QCommandLineOption acceptUpdate{QStringLiteral("accept-update"),
                                    QStringLiteral("Answer an update prompt with download (headless).")};
    QCommandLineOption list{QStringLiteral("list"), QStringLiteral("Print every line of the catalogue (headless).")};
    QCommandLineOption region{QStringLiteral("region"), QStringLiteral("Select the region NAME (headless)."),
                              QStringLiteral("NAME")};
    QCommandLineOption line{QStringLiteral("line"), QStringLiteral("Select the line NAME (headless)."),
                            QStringLiteral("NAME")};
    QCommandLineOption autoChange{QStringLiteral("auto-change"),
                                  QStringLiteral("Change the IP automatically every SECONDS (headless)."),
                                  QStringLiteral("SECONDS")};
    QCommandLineOption redial{QStringLiteral("redial"),
                              QStringLiteral("Redial automatically after SECONDS when the line drops (headless)."),
                              QStringLiteral("SECONDS")};
    QCommandLineOption hotkey{QStringLiteral("hotkey"),
                              QStringLiteral("Change the IP on the hotkey KEY: F6-F12, HOME or END (headless)."),
                              QStringLiteral("KEY")};
    QCommandLineOption cleanCache{QStringLiteral("clean-cache"),
                                  QStringLiteral("Clean the browser cache and cookies on IP change (headless).")};
    QCommandLineOption lockout{QStringLiteral("lockout"),
                               QStringLiteral("Block the local network while disconnected (headless).")};
    QCommandLineOption ping{QStringLiteral("ping"),
                            QStringLiteral("Measure the latency of every line of the tree once and print the lines "
                                           "in sorted order (headless).")};
    QCommandLineOption connect{QStringLiteral("connect"),
                               QStringLiteral("Connect to the current line and stay connected until SIGINT or "
                                              "SIGTERM (headless).")};
    QCommandLineOption mode{QStringLiteral("mode"), QStringLiteral("Connection mode: 1 (PPTP) or 2 (L2TP) (headless)."),
                            QStringLiteral("MODE")};
    QCommandLineOption noStrongEncryption{
        QStringLiteral("no-strong-encryption"),
        QStringLiteral(
            "Uncheck 128-bit encryption before connecting: mode 1 then dials with optional MPPE (headless).")};
};

// Tells an absent option from one given with an empty value, e.g. --hotkey "" yields an empty
// string rather than nullopt; for the panel options nullopt keeps the remembered setting.
std::optional<QString> valueOf(const QCommandLineParser& parser, const QCommandLineOption& option) {
    return parser.isSet(option) ? std::optional<QString>(parser.value(option)) : std::nullopt;
}

// The password comes from standard input when asked, else from QOVANE_PASSWORD, else from what
// the sign-in remembered; never from the command line, where other users could read it.
std::optional<QString> headlessPassword(bool fromStdin) {
    if (fromStdin) {
        // Only the first line is read, and a trailing carriage return is dropped; an empty line
        // still yields an empty password rather than nullopt.
        std::string line;
        std::getline(std::cin, line);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return QString::fromStdString(line);
    }
    // A variable that is set but empty still counts and gives an empty password.
    if (qEnvironmentVariableIsSet("QOVANE_PASSWORD"))
        return qEnvironmentVariable("QOVANE_PASSWORD");
    return std::nullopt;
}

int runHeadless(const QCommandLineParser& parser, const CommandLine& options, const qovane::AppConfig& config) {
    qovane::HeadlessOptions headless;
    // A missing value option reads as an empty string; the check below rejects an empty user name.
    headless.userName = parser.value(options.user);
    headless.language = parser.value(options.language);
    headless.acceptUpdate = parser.isSet(options.acceptUpdate);
    headless.listLines = parser.isSet(options.list);
    headless.region = parser.value(options.region);
    headless.line = parser.value(options.line);
    headless.panel.autoChangeSeconds = valueOf(parser, options.autoChange);
    headless.panel.redialSeconds = valueOf(parser, options.redial);
    headless.panel.hotkey = valueOf(parser, options.hotkey);
    headless.panel.cleanCache = parser.isSet(options.cleanCache);
    headless.panel.lockout = parser.isSet(options.lockout);
    headless.connect = parser.isSet(options.connect);
    headless.ping = parser.isSet(options.ping);
    // Every check runs before the password is read, so a usage error never consumes standard
    // input.
    if (headless.userName.isEmpty()) {
        fail(QStringLiteral("--headless needs --user NAME"));
        return qovane::headlessExit::usage;
    }
    if (!headless.language.isEmpty() && !QStringList{"zh", "en", "tw"}.contains(headless.language)) {
        fail(QStringLiteral("--language must be zh, en or tw"));
        return qovane::headlessExit::usage;
    }
    if (parser.isSet(options.mode)) {
        const QString mode = parser.value(options.mode);
        if (mode != QLatin1String("1") && mode != QLatin1String("2")) {
            fail(QStringLiteral("--mode must be 1 or 2"));
            return qovane::headlessExit::usage;
        }
        // Only "1" or "2" reach here, so toInt gives 1 or 2; without --mode the field stays 0.
        headless.mode = mode.toInt();
    }
    // Strong encryption stays on unless --no-strong-encryption is given.
    headless.strongEncryption = !parser.isSet(options.noStrongEncryption);
    headless.password = headlessPassword(parser.isSet(options.passwordStdin));
    QTextStream out(stdout);
    // Event lines are written as UTF-8 whatever the locale.
    out.setEncoding(QStringConverter::Utf8);
    // The headless client's result becomes the process exit code.
    return qovane::runHeadlessClient(config, headless, out);
}

// Windows need a display; everything else runs without one, on servers and in scripts.
bool needsWindows(int argc, char** argv) {
    // Scans the raw arguments before any Qt application exists; only exact matches count, so a
    // combined form such as -hv is not recognised here and still gets windows.
    for (int i = 1; i < argc; ++i)
        for (const char* windowless : {"--headless", "--check-config", "--help", "-h", "--version", "-v"})
            if (std::strcmp(argv[i], windowless) == 0)
                return false;
    return true;
}

} // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    qovane::useParentConsole();
#endif
    // Held through the base class, so either kind can be chosen at run time and is destroyed when
    // main returns.
    const std::unique_ptr<QCoreApplication> instance = needsWindows(argc, argv)
                                                           ? std::make_unique<QApplication>(argc, argv)
                                                           : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication& application = *instance;
    QCoreApplication::setApplicationName(QStringLiteral("qovane"));
    QCoreApplication::setApplicationVersion(QStringLiteral("6.10.3.2"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Qovane VPN-line client"));
    parser.addHelpOption();
    parser.addVersionOption();
    const CommandLine options;
    parser.addOptions({options.config, options.checkConfig, options.headless, options.user, options.passwordStdin,
                       options.language, options.acceptUpdate, options.list, options.region, options.line,
                       options.autoChange, options.redial, options.hotkey, options.cleanCache, options.lockout,
                       options.ping, options.connect, options.mode, options.noStrongEncryption});
    // Unknown options or missing values stop here with the configuration error code.
    if (!parser.parse(application.arguments())) {
        fail(parser.errorText());
        return qovane::configErrorExitCode;
    }
    // showHelp and showVersion print and exit the process themselves, before any configuration is
    // loaded.
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();

    qovane::AppConfig config;
    try {
        // With no --config the path is empty; the check below reports an empty sourceFile as
        // built-in defaults.
        config = qovane::loadConfig(parser.value(options.config));
    } catch (const qovane::ConfigError& error) {
        fail(QString::fromUtf8(error.what()));
        return qovane::configErrorExitCode;
    }

    // The check runs after loading, so an invalid file has already failed with the configuration
    // error code.
    if (parser.isSet(options.checkConfig)) {
        QTextStream(stdout) << "configuration: "
                            << (config.sourceFile.isEmpty() ? QStringLiteral("built-in defaults") : config.sourceFile)
                            << '\n';
        // A successful check exits 0 without signing in or showing windows.
        return 0;
    }
    // --headless is tested after --check-config, so giving both only checks.
    if (parser.isSet(options.headless))
        return runHeadless(parser, options, config);
    return qovane::runClientGui(config);
}
