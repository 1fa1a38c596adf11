#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace qovane::service {

// The command line is wrong; the program prints the message and the usage, exit code 2.
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

inline constexpr int usageErrorExitCode = 2;
inline constexpr int failureExitCode = 1;

struct ServiceOptions {
    QString configPath; // empty: the default configuration file, if any
    QString listenAddress = QStringLiteral("127.0.0.1");
    QString databasePath = QStringLiteral("qovane-service.db");
    QString pppSecretsPath; // serving only; empty: issued dial credentials are not written anywhere
    bool initDemo = false;
    bool help = false;
    // An admin command and its arguments, such as {"user", "add", NAME, PASSWORD}; empty to serve.
    QStringList commandWords;
    // Options of the admin command, such as {"--expires", "2030-01-01"}.
    QMap<QString, QString> commandOptions;
};

// Reads the arguments after the program name. Options may come before or after the
// command words; every option but --init-demo and --help takes the next argument as its
// value, so a value may itself start with "--". A lone "-" is an ordinary word.
ServiceOptions parseServiceOptions(const QStringList& arguments);

QString serviceUsage();

} // namespace qovane::service
