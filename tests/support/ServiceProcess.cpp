/*
 * Runs the service binary as a child process for a test, with its configuration and database
 * inside the object's temporary folder. The constructor writes a configuration that asks for port
 * 0 on four endpoints. start launches the server and reads one "listening:" line per endpoint from
 * its output to learn the real ports. hostPort and writeClientConfiguration depend on those ports,
 * so they only mean something after start succeeds. admin runs the same binary once,
 * synchronously, on the same files, and the destructor stops the server.
 */
#include "tests/support/ServiceProcess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTextStream>

namespace qovane::testing {
namespace {

void writeText(const QString& path, const QString& text) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text.toUtf8());
}

} // namespace

ServiceProcess::ServiceProcess(const QString& extraConfiguration) {
    // Port 0 on loopback asks for a free port per endpoint. extraConfiguration follows the
    // endpoints section, so it may add lines or whole sections.
    writeText(configurationFile(), QStringLiteral("[endpoints]\n"
                                                  "check=127.0.0.1:0\n"
                                                  "system=127.0.0.1:0\n"
                                                  "account=127.0.0.1:0\n"
                                                  "page=127.0.0.1:0\n") +
                                       extraConfiguration + QLatin1Char('\n'));
}

ServiceProcess::~ServiceProcess() {
    stop();
}

QString ServiceProcess::binary() {
    return QStringLiteral(QOVANE_SERVICE_BINARY);
}

QString ServiceProcess::configurationFile() const {
    return folder_.filePath(QStringLiteral("service.conf"));
}

QString ServiceProcess::databaseFile() const {
    return folder_.filePath(QStringLiteral("service.db"));
}

QString ServiceProcess::admin(const QStringList& arguments, const QByteArray& input) const {
    QProcess command;
    command.start(binary(),
                  QStringList{QStringLiteral("--config"), configurationFile(), QStringLiteral("--db"), databaseFile()} +
                      arguments);
    command.write(input);
    // Closing standard input marks the end of the input, so a command that reads until end of
    // input can finish.
    command.closeWriteChannel();
    // Whatever standard output has arrived is returned, whether or not the command finished within
    // 30 s.
    command.waitForFinished(30000);
    return QString::fromUtf8(command.readAllStandardOutput());
}

bool ServiceProcess::start() {
    process_.start(binary(), {QStringLiteral("--config"), configurationFile(), QStringLiteral("--db"), databaseFile(),
                              QStringLiteral("--listen"), QStringLiteral("127.0.0.1")});
    const QDeadlineTimer deadline(20000);
    QByteArray pending;
    // Four is the number of endpoints in the configuration. The loop ends once each has reported a
    // port or 20 s have passed.
    while (ports_.size() < 4 && !deadline.hasExpired()) {
        // A wait that times out does not end the loop while the process still runs; only a process
        // that has stopped ends it early.
        if (!process_.waitForReadyRead(int(deadline.remainingTime())) && process_.state() != QProcess::Running)
            break;
        pending += process_.readAllStandardOutput();
        // Output can arrive in pieces, so only complete lines are parsed and a partial line stays
        // in pending for the next read. "listening: page 40123" stores 40123 under "page"; other
        // lines are ignored.
        while (pending.contains('\n')) {
            const qsizetype end = pending.indexOf('\n');
            const QStringList words = QString::fromUtf8(pending.left(end)).split(QLatin1Char(' '));
            pending.remove(0, end + 1);
            if (words.size() == 3 && words.at(0) == QLatin1String("listening:"))
                ports_.insert(words.at(1), words.at(2).toInt());
        }
    }
    if (ports_.size() < 4) {
        errorText_ =
            QStringLiteral("qovane-service did not start: ") + QString::fromUtf8(process_.readAllStandardError());
        return false;
    }
    return true;
}

void ServiceProcess::stop() {
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.terminate();
    // terminate asks the process to end; kill forces it only if it is still running after 5 s.
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

QString ServiceProcess::hostPort(const QString& endpoint) const {
    return QStringLiteral("127.0.0.1:%1").arg(port(endpoint));
}

QString ServiceProcess::writeClientConfiguration(const QString& extraConfiguration) const {
    const QString path = folder_.filePath(QStringLiteral("client.conf"));
    QString text;
    QTextStream out(&text);
    out << "[endpoints]\n";
    for (const char* endpoint : {"check", "system", "account", "page"})
        out << endpoint << '=' << hostPort(QString::fromLatin1(endpoint)) << '\n';
    out << extraConfiguration << '\n';
    writeText(path, text);
    return path;
}

} // namespace qovane::testing
