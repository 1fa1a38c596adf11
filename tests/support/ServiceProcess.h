#pragma once

#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace qovane::testing {

// A qovane-service started for one test: its own temporary folder, database and configuration,
// every endpoint on a free loopback port. Stops the service when destroyed.
class ServiceProcess {
public:
    // Extra lines for the configuration file's [protocol] section (or whole sections).
    explicit ServiceProcess(const QString& extraConfiguration = {});
    ~ServiceProcess();
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    // Runs an admin command on the database ("--init-demo", "user add ...") before or while
    // serving; answers its standard output. `input` goes to its standard input.
    QString admin(const QStringList& arguments, const QByteArray& input = {}) const;

    // Starts serving and waits until every endpoint listens; false (with the reason in
    // errorText()) when it does not.
    bool start();
    void stop();

    // "127.0.0.1:PORT" of an endpoint: "check", "system", "account" or "page".
    QString hostPort(const QString& endpoint) const;
    int port(const QString& endpoint) const { return ports_.value(endpoint); }

    // A client configuration naming the running endpoints (ports as they listen).
    QString writeClientConfiguration(const QString& extraConfiguration = {}) const;

    QString configurationFile() const;
    QString databaseFile() const;
    QString folder() const { return folder_.path(); }
    QString errorText() const { return errorText_; }
    // 0 when the service is not running.
    qint64 processId() const { return process_.processId(); }

    static QString binary();

private:
    QTemporaryDir folder_;
    QProcess process_;
    QMap<QString, int> ports_;
    QString errorText_;
};

} // namespace qovane::testing
