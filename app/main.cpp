#include "app/config/ConfigLoader.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

namespace {

constexpr int usageErrorExitCode = 2;

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qovane"));
    QCoreApplication::setApplicationVersion(QStringLiteral("6.10.3.2"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Qovane VPN-line client"));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption configOption(QStringLiteral("config"), QStringLiteral("Read the configuration from FILE."),
                                          QStringLiteral("FILE"));
    const QCommandLineOption checkConfigOption(QStringLiteral("check-config"),
                                               QStringLiteral("Check the configuration and exit."));
    parser.addOptions({configOption, checkConfigOption});
    if (!parser.parse(application.arguments())) {
        std::fprintf(stderr, "qovane: %s\n", qPrintable(parser.errorText()));
        return usageErrorExitCode;
    }
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();

    qovane::AppConfig config;
    try {
        config = qovane::loadConfig(parser.value(configOption));
    } catch (const qovane::ConfigError& error) {
        std::fprintf(stderr, "qovane: %s\n", error.what());
        return qovane::configErrorExitCode;
    }

    QTextStream out(stdout);
    out << "configuration: " << (config.sourceFile.isEmpty() ? QStringLiteral("built-in defaults") : config.sourceFile)
        << '\n';
    if (parser.isSet(checkConfigOption))
        return 0;
    out << "service: check " << config.check.baseUrl() << ", system " << config.system.baseUrl() << ", account "
        << config.account.baseUrl() << ", page " << config.page.baseUrl() << '\n';
    return 0;
}
