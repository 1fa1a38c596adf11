/*
 * Runs the real client headless against a live service process and checks what it prints and what
 * the service records. ConnectedClient starts one client with its own settings folder and
 * emulation scenario, feeds the password on standard input and gathers printed lines as they come.
 * The tests wait for status lines, read the service's session rows through its admin command, then
 * end the client with SIGTERM and check both the exit code and how the service closed the session.
 * Each test gets a fresh service, seeded with demo data and a 5 s report interval, from SetUp.
 */
#include "tests/support/QtPrinters.h"

#include "tests/support/ServiceProcess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace qovane {
namespace {

using testing::ServiceProcess;

// A headless client that signs in, connects to one line over the emulated dial-up network and
// stays until it is told to end, with its printed lines read as they come.
class ConnectedClient {
public:
    ConnectedClient(const ServiceProcess& service, const QString& user, const QByteArray& password, const QString& line,
                    const QStringList& extraArguments = {}) {
        // The per-process counter in the name gives two clients of the same account, as in the
        // one-session test, separate settings and scenario files.
        const QString folder =
            service.folder() + QStringLiteral("/") + user + QStringLiteral("-") + QString::number(++instances_);
        QFile scenario(folder + QStringLiteral(".scenario"));
        scenario.open(QIODevice::WriteOnly);
        // Every dial takes 500 ms in the emulation.
        scenario.write("[default]\ndelay_ms=500\n[dial_services]\nprohibit_ipsec=1\n");
        scenario.close();
        const QString config = service.writeClientConfiguration(
            QStringLiteral("[platform]\nsettings_dir=%1\nemulation=%2\n").arg(folder, scenario.fileName()));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Dropped so the password can only come from standard input, whatever the test runner's
        // environment holds.
        environment.remove(QStringLiteral("QOVANE_PASSWORD"));
        process_.setProcessEnvironment(environment);
        const QStringList arguments{QStringLiteral("--headless"),
                                    QStringLiteral("--config"),
                                    config,
                                    QStringLiteral("--user"),
                                    user,
                                    QStringLiteral("--password-stdin"),
                                    QStringLiteral("--language"),
                                    QStringLiteral("en"),
                                    QStringLiteral("--region"),
                                    QStringLiteral("香港"),
                                    QStringLiteral("--line"),
                                    line,
                                    QStringLiteral("--connect")};
        process_.start(QStringLiteral(QOVANE_BINARY), arguments + extraArguments);
        // The channel is closed right after the one line, so the client sees end of input rather
        // than waiting for more.
        process_.write(password + '\n');
        process_.closeWriteChannel();
    }
    ~ConnectedClient() {
        // Kills a client still running when a test ends early on a failed assertion, so no process
        // outlives its test.
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    // Reads until a line printed after the first `from` characters equals `line`; false after
    // the timeout, whose default only stops a hang.
    bool waitForLine(const QString& line, int timeoutMs = 20000, qsizetype from = 0) {
        const QDeadlineTimer deadline(timeoutMs);
        // Matches whole lines only: a status that merely starts with the wanted text does not
        // count.
        while (!output_.mid(from).split(u'\n').contains(line)) {
            // Gives up at once if the client has exited, rather than waiting out the deadline for
            // output that cannot come.
            if (deadline.hasExpired() || process_.state() == QProcess::NotRunning)
                return false;
            // The wait is at least 1 ms, so it never gets 0 or a negative value, which
            // waitForReadyRead would read as no wait or no timeout at all.
            process_.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
            output_ += QString::fromUtf8(process_.readAllStandardOutput());
        }
        return true;
    }

    // SIGTERM, as a service manager stops it; answers the exit code.
    int terminate() {
        process_.terminate();
        process_.waitForFinished(15000);
        output_ += QString::fromUtf8(process_.readAllStandardOutput());
        // A crash or kill gives -1, which no test accepts as a clean exit.
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }

    const QString& output() const { return output_; }
    // Where the next printed line will start.
    qsizetype mark() const { return output_.size(); }

private:
    static inline int instances_ = 0;
    QProcess process_;
    QString output_;
};

// Sessions the service recorded: unique id, account, server, start, end ("online" while up).
QList<QStringList> sessions(const ServiceProcess& service) {
    QList<QStringList> rows;
    // Each non-empty line is one session, with its fields separated by tabs.
    for (const QString& line : service.admin({QStringLiteral("sessions")}).split(u'\n', Qt::SkipEmptyParts))
        rows.append(line.split(u'\t'));
    return rows;
}

// Waits for the service to record a session: the first report comes 4 s after the connection
// is up. False once the wait, there only to stop a hang, runs out.
bool sessionRecorded(const ServiceProcess& service) {
    const QDeadlineTimer deadline(20000);
    while (sessions(service).isEmpty()) {
        if (deadline.hasExpired())
            return false;
        // Polls the admin command every 200 ms until at least one row appears.
        QThread::msleep(200);
    }
    return true;
}

class HeadlessConnectTest : public ::testing::Test {
protected:
    void SetUp() override {
        service.admin({QStringLiteral("--init-demo")});
        // Reports every 5 s, so a test sees the periodic one without waiting a minute.
        service.admin({QStringLiteral("set"), QStringLiteral("interval"), QStringLiteral("5000")});
        ASSERT_TRUE(service.start()) << service.errorText().toStdString();
    }
    ServiceProcess service;
};

TEST_F(HeadlessConnectTest, ASessionIsReportedWhileUpAndClosedBySigterm) {
    ConnectedClient client(service, QStringLiteral("demo"), "demo123", QStringLiteral("香港02"));
    ASSERT_TRUE(client.waitForLine(QStringLiteral("status: Connected"))) << client.output().toStdString();
    ASSERT_TRUE(sessionRecorded(service));
    QList<QStringList> rows = sessions(service);
    // Exactly one row: the client's session, recorded from its first report.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().at(1), "demo");
    // The demo's line 香港02 is expected to dial the emulated host 127.0.1.2.
    EXPECT_EQ(rows.first().at(2), "127.0.1.2");
    EXPECT_EQ(rows.first().at(4), "online");

    EXPECT_EQ(client.terminate(), 0);
    EXPECT_TRUE(client.output().contains(QStringLiteral("status: Disconected"))) << client.output().toStdString();
    rows = sessions(service);
    ASSERT_EQ(rows.size(), 1);
    // Ending through SIGTERM must send the end report, which replaces "online" in the end column.
    EXPECT_NE(rows.first().at(4), "online") << "the session end report closes it";
    // Field 6 must be a positive number once the session is closed.
    EXPECT_GT(rows.first().at(6).toLongLong(), 0);
}

TEST_F(HeadlessConnectTest, TheSecondClientOfAOneSessionAccountGetsTheLimitVerdict) {
    ConnectedClient first(service, QStringLiteral("single"), "single123", QStringLiteral("香港02"));
    ASSERT_TRUE(first.waitForLine(QStringLiteral("status: Connected"))) << first.output().toStdString();
    ASSERT_TRUE(sessionRecorded(service));
    ASSERT_EQ(sessions(service).size(), 1);

    // Same account and line as the first client; the first stays connected, so the service must
    // refuse this one.
    ConnectedClient second(service, QStringLiteral("single"), "single123", QStringLiteral("香港02"));
    EXPECT_TRUE(second.waitForLine(
        QStringLiteral("message: Your account has been beyond the online computer connection number, please check "
                       "the previous connection is disconnected")))
        << second.output().toStdString();
    // After the refusal the client falls back to disconnected rather than exiting.
    EXPECT_TRUE(second.output().contains(QStringLiteral("status: Disconnected")));
    // Both clients are still running here, and each must end cleanly on SIGTERM.
    EXPECT_EQ(second.terminate(), 0);
    EXPECT_EQ(first.terminate(), 0);
}

TEST_F(HeadlessConnectTest, FailingLinesShowTheirMessages) {
    // The demo's lines all connect; a wrong line password is the dial-up server's 691.
    QFile scenario(service.folder() + QStringLiteral("/failing.scenario"));
    ASSERT_TRUE(scenario.open(QIODevice::WriteOnly));
    scenario.write("[default]\ndelay_ms=300\n[host 127.0.1.2]\noutcome=fail\nerror=691\n");
    scenario.close();
    const QString config =
        service.writeClientConfiguration(QStringLiteral("[platform]\nsettings_dir=%1/failing\nemulation=%2\n")
                                             .arg(service.folder(), scenario.fileName()));
    QProcess client;
    client.start(QStringLiteral(QOVANE_BINARY),
                 {"--headless", "--config", config, "--user", "demo", "--password-stdin", "--language", "en",
                  "--region", QStringLiteral("香港"), "--line", QStringLiteral("香港02"), "--connect", "--mode", "1"});
    client.write("demo123\n");
    client.closeWriteChannel();
    QString output;
    const QDeadlineTimer deadline(20000);
    // The loop ends on the wanted status, on the deadline or when the client exits, whichever
    // comes first.
    while (!output.contains(QStringLiteral("status: Error:691 Username or password cannot be verified")) &&
           !deadline.hasExpired() && client.state() != QProcess::NotRunning) {
        client.waitForReadyRead(500);
        output += QString::fromUtf8(client.readAllStandardOutput());
    }
    EXPECT_TRUE(output.contains(QStringLiteral("status: Error:691 Username or password cannot be verified")))
        << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("label: protocollabel: Protocol: Mode one")));
    // The client keeps running after the failed dial; it must still exit with code 0 when told to
    // end.
    client.terminate();
    EXPECT_TRUE(client.waitForFinished(15000));
    EXPECT_EQ(client.exitCode(), 0);
}

TEST_F(HeadlessConnectTest, AutomaticChangeWalksToTheNextLineAndPrintsEveryStep) {
    // An automatic change every 30 s, starting from line 香港01.
    ConnectedClient client(service, QStringLiteral("demo"), "demo123", QStringLiteral("香港01"),
                           {QStringLiteral("--auto-change"), QStringLiteral("30")});
    ASSERT_TRUE(client.waitForLine(QStringLiteral("status: Connected"))) << client.output().toStdString();
    // The first change comes 40 s after the connect.
    ASSERT_TRUE(client.waitForLine(QStringLiteral("status: ready to connect next line..."), 50000))
        << client.output().toStdString();
    // Output read so far is skipped below, so the earlier "status: Connected" from the first line
    // cannot satisfy the wait for the new connection.
    const qsizetype changeStarted = client.mark();
    // The change has to move on to the next line in the region.
    ASSERT_TRUE(client.waitForLine(QStringLiteral("label: linelabel: Line:香港02"))) << client.output().toStdString();
    EXPECT_TRUE(client.waitForLine(QStringLiteral("status: Connected"), 20000, changeStarted))
        << client.output().toStdString();
    EXPECT_EQ(client.terminate(), 0);
}

TEST_F(HeadlessConnectTest, PingPrintsTheMeasuredRowsInSortedOrder) {
    QFile scenario(service.folder() + QStringLiteral("/echo.scenario"));
    ASSERT_TRUE(scenario.open(QIODevice::WriteOnly));
    scenario.write("[host 127.0.1.1]\nping_ms=35\n[host 127.0.1.2]\nping=silent\n[host 127.0.1.3]\nping_ms=10\n");
    scenario.close();
    const QString config = service.writeClientConfiguration(
        QStringLiteral("[platform]\nsettings_dir=%1/echo\nemulation=%2\n").arg(service.folder(), scenario.fileName()));
    QProcess client;
    client.start(QStringLiteral(QOVANE_BINARY), {"--headless", "--config", config, "--user", "demo", "--password-stdin",
                                                 "--language", "en", "--region", QStringLiteral("香港"), "--ping"});
    client.write("demo123\n");
    client.closeWriteChannel();
    // With --ping the client measures the lines, prints them and exits by itself, without
    // --connect.
    ASSERT_TRUE(client.waitForFinished(30000));
    EXPECT_EQ(client.exitCode(), 0);
    QStringList rows;
    for (const QString& line : QString::fromUtf8(client.readAllStandardOutput()).split(u'\n'))
        if (line.startsWith(QLatin1String("ping: ")))
            rows.append(line);
    // Rows come fastest first, and the line with no answer comes last, printed as Unknown with 1
    // in its last field.
    EXPECT_EQ(rows, (QStringList{QStringLiteral("ping: 香港03\t9\t0"), QStringLiteral("ping: 香港01\t31\t0"),
                                 QStringLiteral("ping: 香港02\tUnknown\t1")}));
}

} // namespace
} // namespace qovane
