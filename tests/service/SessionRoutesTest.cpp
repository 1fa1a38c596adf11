/*
 * These tests post status and stop reports the way a VPN server would. Each report creates or
 * updates one session record per unique id. Its start is the clock time minus the reported online
 * time, and closed sessions get an end time. A report is answered "ok", or with a protocol token
 * when the account is expired, its trial minutes are used up, or it has more live sessions than
 * its limit. The tests move the manual clock to age sessions out, and finish by checking that
 * concurrent reports all land.
 */
#include "ServiceTestSupport.h"
#include "tests/support/QtPrinters.h"

#include "server/SessionStore.h"

#include <httplib.h>

#include <atomic>
#include <thread>

namespace qovane::service::testing {
namespace {

const QDate today = testNow().date();
// Matches the service's status interval; a session silent for more than three of these stops
// counting.
constexpr qint64 statusIntervalMs = 60000;

class SessionRoutes : public RunningServiceFixture {
protected:
    void SetUp() override {
        RunningServiceFixture::SetUp();
        // The accounts differ only in what the tests need: limit 1, limit 2, already expired, and
        // a 2-minute trial (120,000 ms).
        addAccount(QStringLiteral("single"), QStringLiteral("single1"), today.addDays(30), 1);
        addAccount(QStringLiteral("double"), QStringLiteral("double1"), today.addDays(30), 2);
        addAccount(QStringLiteral("expired"), QStringLiteral("expired1"), today.addDays(-1), 5);
        addAccount(QStringLiteral("trial"), QStringLiteral("trial12"), today.addDays(30), 5, 2);
    }

    // The addresses are fixed, and the sent and received counts default to 1000 and 2000.
    static Fields sessionFields(const QString& account, const QString& uniqueId, qint64 onlineMs, qint64 sent = 1000,
                                qint64 received = 2000) {
        return {{QStringLiteral("serverip"), QStringLiteral("127.0.1.1")},
                {QStringLiteral("userpeerip"), QStringLiteral("10.8.0.2")},
                {QStringLiteral("clientip"), QStringLiteral("192.168.1.5")},
                {QStringLiteral("uniqueid"), uniqueId},
                {QStringLiteral("username"), account},
                {QStringLiteral("xmitdata"), QString::number(sent)},
                {QStringLiteral("recvdata"), QString::number(received)},
                {QStringLiteral("onlinetime"), QString::number(onlineMs)}};
    }

    QString report(const QString& account, const QString& uniqueId, qint64 onlineMs = 1000) {
        return postText("statuscheckqv61032.php", sessionFields(account, uniqueId, onlineMs));
    }

    QString end(const QString& account, const QString& uniqueId, qint64 onlineMs = 1000) {
        return postText("stopcheckqv61032.php", sessionFields(account, uniqueId, onlineMs));
    }

    // This reads the same database the service writes, so it sees the stored results directly.
    QList<SessionRecord> sessions() { return SessionStore(*database).all(); }

    const ProtocolConstants& protocol = config.protocol;
};

TEST_F(SessionRoutes, ReportsAreRecordedAndAnsweredOk) {
    EXPECT_EQ(postText("statuscheckqv61032.php",
                       sessionFields(QStringLiteral("single"), QStringLiteral("s-1"), 90'000, 5, 7)),
              QStringLiteral("ok"));
    const QList<SessionRecord> all = sessions();
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all.at(0).account, QStringLiteral("single"));
    EXPECT_EQ(all.at(0).serverAddress, QStringLiteral("127.0.1.1"));
    // Reported 90,000 ms online at testNow, so the start is 90 s before testNow. An open session
    // keeps endedAtMs at -1.
    EXPECT_EQ(all.at(0).startedAtMs, testNow().toMSecsSinceEpoch() - 90'000);
    EXPECT_EQ(all.at(0).endedAtMs, -1);
    EXPECT_EQ(all.at(0).bytesSent, 5);
    EXPECT_EQ(all.at(0).bytesReceived, 7);
}

TEST_F(SessionRoutes, UnknownAccountsAreNotRecorded) {
    // Unknown accounts still get "ok".
    EXPECT_EQ(report(QStringLiteral("nobody"), QStringLiteral("s-1")), QStringLiteral("ok"));
    EXPECT_EQ(end(QStringLiteral("nobody"), QStringLiteral("s-1")), QStringLiteral("ok"));
    EXPECT_TRUE(sessions().isEmpty());
}

TEST_F(SessionRoutes, ExpiredAndUsedUpAccountsAreToldToStop) {
    EXPECT_EQ(report(QStringLiteral("expired"), QStringLiteral("e-1")), protocol.expiryToken);
    // The trial's 2 minutes mean 119,999 ms is allowed and 120,000 is used up. The count of 2
    // shows that refused reports for "expired" and "trial" still leave a session record.
    EXPECT_EQ(report(QStringLiteral("trial"), QStringLiteral("t-1"), 119'999), QStringLiteral("ok"));
    EXPECT_EQ(report(QStringLiteral("trial"), QStringLiteral("t-1"), 120'000), protocol.usedupToken);
    EXPECT_EQ(sessions().size(), 2);
}

TEST_F(SessionRoutes, MoreSessionsThanTheLimitAreRefused) {
    EXPECT_EQ(report(QStringLiteral("double"), QStringLiteral("d-1")), QStringLiteral("ok"));
    EXPECT_EQ(report(QStringLiteral("double"), QStringLiteral("d-2")), QStringLiteral("ok"));
    // The refused d-3 still counts as live, so re-reporting d-1 makes three sessions and is
    // refused as well. Ending d-3 frees the slot.
    EXPECT_EQ(report(QStringLiteral("double"), QStringLiteral("d-3")), protocol.limitToken);
    EXPECT_EQ(report(QStringLiteral("double"), QStringLiteral("d-1")), protocol.limitToken);
    EXPECT_EQ(end(QStringLiteral("double"), QStringLiteral("d-3")), QStringLiteral("ok"));
    EXPECT_EQ(report(QStringLiteral("double"), QStringLiteral("d-1")), QStringLiteral("ok"));
}

TEST_F(SessionRoutes, ASilentSessionStopsCountingAfterThreeIntervals) {
    EXPECT_EQ(report(QStringLiteral("single"), QStringLiteral("s-1")), QStringLiteral("ok"));
    // At exactly 180,000 ms s-1 still counts, so s-2 is refused. At 180,001 s-1 has aged out, but
    // s-2 was just reported and still blocks s-3. Another 180,001 ms later all three are stale,
    // and s-4 is allowed.
    clock.advanceMs(3 * statusIntervalMs);
    EXPECT_EQ(report(QStringLiteral("single"), QStringLiteral("s-2")), protocol.limitToken);
    clock.advanceMs(1);
    EXPECT_EQ(report(QStringLiteral("single"), QStringLiteral("s-3")), protocol.limitToken);
    clock.advanceMs(3 * statusIntervalMs + 1);
    EXPECT_EQ(report(QStringLiteral("single"), QStringLiteral("s-4")), QStringLiteral("ok"));
}

TEST_F(SessionRoutes, SessionEndRecordsTheFinalFigures) {
    EXPECT_EQ(report(QStringLiteral("single"), QStringLiteral("s-1"), 1000), QStringLiteral("ok"));
    clock.advanceMs(5000);
    // The stop report closes s-1 at the current clock time. It keeps the start from the first
    // report but takes the final byte counts.
    EXPECT_EQ(postText("stopcheckqv61032.php",
                       sessionFields(QStringLiteral("single"), QStringLiteral("s-1"), 6000, 300, 400)),
              QStringLiteral("ok"));
    // A stop with no earlier report creates a closed record whose start is now minus 2000 ms.
    EXPECT_EQ(end(QStringLiteral("single"), QStringLiteral("never-reported"), 2000), QStringLiteral("ok"));
    const QList<SessionRecord> all = sessions();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all.at(0).endedAtMs, clock.now().toMSecsSinceEpoch());
    EXPECT_EQ(all.at(0).startedAtMs, testNow().toMSecsSinceEpoch() - 1000);
    EXPECT_EQ(all.at(0).bytesSent, 300);
    EXPECT_EQ(all.at(0).bytesReceived, 400);
    EXPECT_EQ(all.at(1).uniqueId, QStringLiteral("never-reported"));
    EXPECT_EQ(all.at(1).startedAtMs, clock.now().toMSecsSinceEpoch() - 2000);
    EXPECT_EQ(all.at(1).endedAtMs, clock.now().toMSecsSinceEpoch());
}

TEST_F(SessionRoutes, NonsenseFiguresCountAsZero) {
    Fields fields = sessionFields(QStringLiteral("single"), QStringLiteral("s-1"), 0);
    for (auto& [name, value] : fields)
        if (name == QLatin1String("xmitdata") || name == QLatin1String("recvdata") ||
            name == QLatin1String("onlinetime"))
            value = name == QLatin1String("xmitdata") ? QStringLiteral("-5") : QStringLiteral("lots");
    EXPECT_EQ(postText("statuscheckqv61032.php", fields), QStringLiteral("ok"));
    const QList<SessionRecord> all = sessions();
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all.at(0).bytesSent, 0);
    EXPECT_EQ(all.at(0).bytesReceived, 0);
    // Online time read as zero puts the start exactly at the current time.
    EXPECT_EQ(all.at(0).startedAtMs, testNow().toMSecsSinceEpoch());
}

TEST_F(SessionRoutes, ManyClientsReportingAtOnceLoseNothing) {
    constexpr int clients = 50;
    constexpr int reportsEach = 20;
    // The limit equals the number of clients, so each client's own session is allowed.
    addAccount(QStringLiteral("busy"), QStringLiteral("busy123"), today.addDays(30), clients);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    const int port = service->port(EndpointRole::System);
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            httplib::Client client("127.0.0.1", port);
            // Fifty clients queue for one database; the wait only stops a hang, and httplib's
            // default of 5 s can pass on a busy machine while every report is still answered.
            client.set_read_timeout(30, 0);
            for (int r = 1; r <= reportsEach; ++r) {
                const std::string body =
                    formBody(sessionFields(QStringLiteral("busy"), QStringLiteral("load-%1").arg(c), r * 1000, r, c));
                const auto result = client.Post("/sysadmin/useradmin/statuscheckqv61032.php", body,
                                                "application/x-www-form-urlencoded");
                // Failures are counted in an atomic rather than asserted, since gtest assertions
                // belong on the test's own thread.
                if (!result || result->status != 200 || result->body != "ok")
                    ++failures;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures, 0);

    const QList<SessionRecord> all = sessions();
    ASSERT_EQ(all.size(), clients);
    for (const SessionRecord& session : all) {
        // The client number is read back from the id, so "load-7" gives 7.
        const int c = session.uniqueId.section(QLatin1Char('-'), 1).toInt();
        EXPECT_EQ(session.bytesSent, reportsEach) << session.uniqueId.toStdString();
        EXPECT_EQ(session.bytesReceived, c);
        EXPECT_EQ(session.startedAtMs, testNow().toMSecsSinceEpoch() - 1000);
    }
    // Used time adds each session's latest online time: 50 sessions × 20,000 ms = 1,000,000 ms.
    EXPECT_EQ(SessionStore(*database).usedOnlineMs(QStringLiteral("busy")), qint64(clients) * reportsEach * 1000);
}

} // namespace
} // namespace qovane::service::testing
