#include "tests/support/QtPrinters.h"

#include "tests/support/ServiceProcess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace qovane {
namespace {

using testing::ServiceProcess;

// Whether the process catches the signal: the bit of its number in the SigCgt mask of
// /proc/PID/status, set once the client has put its handler in place.
bool catchesSignal(qint64 pid, int signal) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1;
    }
    return false;
}

// A log-out ends the windowed client through its exit path, whose end is a normal exit with
// code 0, as it does for the headless one; the default action would kill it instead.
TEST(WindowedTerminationTest, SigtermAndSigintEndTheClientThroughItsExitPath) {
    ServiceProcess service;
    service.admin({QStringLiteral("--init-demo")});
    ASSERT_TRUE(service.start()) << service.errorText().toStdString();
    const QString config = service.writeClientConfiguration(QStringLiteral("[platform]\nsettings_dir=") +
                                                            service.folder() + QStringLiteral("/settings"));
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        QProcess client;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        client.setProcessEnvironment(environment);
        client.start(QStringLiteral(QOVANE_BINARY), {QStringLiteral("--config"), config});
        ASSERT_TRUE(client.waitForStarted());
        const QDeadlineTimer deadline(20000);
        while (!catchesSignal(client.processId(), signal) && !deadline.hasExpired() &&
               client.state() == QProcess::Running)
            QThread::msleep(50);
        EXPECT_TRUE(catchesSignal(client.processId(), signal)) << "the client never handles the signal";

        ::kill(pid_t(client.processId()), signal);
        ASSERT_TRUE(client.waitForFinished(15000)) << "the client did not end";
        EXPECT_EQ(client.exitStatus(), QProcess::NormalExit) << client.readAllStandardError().toStdString();
        EXPECT_EQ(client.exitCode(), 0);
    }
}

} // namespace
} // namespace qovane
