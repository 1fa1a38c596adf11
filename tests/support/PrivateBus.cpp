/*
 * Runs a private dbus-daemon for tests. start finds the program, writes a permissive configuration
 * into the object's temporary folder with the socket beside it, and launches the daemon in the
 * foreground. It then reads standard output until a full address line arrives. Each failure sets
 * errorText_ and returns false. The destructor kills a daemon still running and waits up to five
 * seconds.
 */
#include "tests/support/PrivateBus.h"

#include <QFile>
#include <QStandardPaths>

namespace qovane::testing {
namespace {

// Everything allowed: the tests check what the helper refuses, not what a bus policy does.
QByteArray configuration(const QString& socketPath) {
    // A session-type bus on a Unix socket at the given path, with EXTERNAL authentication and a
    // default policy that allows any send, own and eavesdrop.
    return QByteArrayLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                             " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                             "<busconfig>\n"
                             "  <type>session</type>\n"
                             "  <listen>unix:path=") +
           socketPath.toUtf8() +
           QByteArrayLiteral("</listen>\n"
                             "  <auth>EXTERNAL</auth>\n"
                             "  <policy context=\"default\">\n"
                             "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                             "    <allow eavesdrop=\"true\"/>\n"
                             "    <allow own=\"*\"/>\n"
                             "  </policy>\n"
                             "</busconfig>\n");
}

} // namespace

PrivateBus::PrivateBus() = default;

PrivateBus::~PrivateBus() {
    // The daemon runs without forking, so this process is the bus itself; killing it ends the bus.
    if (daemon_.state() != QProcess::NotRunning) {
        daemon_.kill();
        daemon_.waitForFinished(5000);
    }
}

bool PrivateBus::start() {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (program.isEmpty()) {
        errorText_ = QStringLiteral("dbus-daemon is not installed");
        return false;
    }
    const QString configPath = folder_.filePath(QStringLiteral("bus.conf"));
    QFile config(configPath);
    // Fails if the temporary folder could not be made, the file cannot be opened, or the write
    // reports an error.
    if (!folder_.isValid() || !config.open(QIODevice::WriteOnly) ||
        config.write(configuration(folder_.filePath(QStringLiteral("bus")))) < 0) {
        errorText_ = QStringLiteral("cannot write the bus configuration");
        return false;
    }
    config.close();
    daemon_.setProgram(program);
    // With --nofork the child is the daemon, and --print-address=1 sends its address to standard
    // output, which is read below.
    daemon_.setArguments({QStringLiteral("--config-file=") + configPath, QStringLiteral("--nofork"),
                          QStringLiteral("--print-address=1")});
    daemon_.setProcessChannelMode(QProcess::SeparateChannels);
    daemon_.start();
    // The daemon prints its address once it listens.
    while (daemon_.waitForReadyRead(10000)) {
        address_ += QString::fromUtf8(daemon_.readAllStandardOutput());
        if (address_.endsWith(QLatin1Char('\n'))) {
            // Drops the trailing newline, leaving an address for clients to connect to.
            address_ = address_.trimmed();
            return true;
        }
    }
    // Standard error is read, since it holds the daemon's own reason for failing.
    errorText_ = QStringLiteral("dbus-daemon did not start: ") + QString::fromUtf8(daemon_.readAllStandardError());
    return false;
}

} // namespace qovane::testing
