/*
 * Sends 1000 online status reports at once to one service, from 50 threads that each have their
 * own httplib client and session id. The only account allows 50 sessions online. The test then
 * reads the sessions list through the admin command, checking that every session exists once and
 * holds the counters of its last report.
 */
#include "tests/support/QtPrinters.h"

#include "protocol/ServiceRequests.h"
#include "tests/support/ServiceProcess.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace qovane {
namespace {

// Many clients reporting at once: every report is answered and the last one of every session
// is what the service keeps.
TEST(ServiceLoadTest, ConcurrentStatusReportsLoseNothing) {
    constexpr int clients = 50;
    constexpr int reportsEach = 20;

    testing::ServiceProcess service;
    // The online limit equals the client count, so no report is refused for the limit; the
    // password goes on stdin.
    service.admin({QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("loader"), QStringLiteral("-"),
                   QStringLiteral("--online-limit"), QString::number(clients)},
                  "secret1\n");
    ASSERT_TRUE(service.start()) << service.errorText().toStdString();

    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int clientIndex = 0; clientIndex < clients; ++clientIndex) {
        threads.emplace_back([&, clientIndex] {
            httplib::Client http("127.0.0.1", service.port(QStringLiteral("system")));
            // Fifty clients queue for one database; the wait only stops a hang.
            http.set_read_timeout(30, 0);
            for (int report = 1; report <= reportsEach; ++report) {
                // The fields are two addresses, a client address, the session id load-N, the
                // account, then sent, received and online time growing with the report number;
                // report 20 gives 200, 2000 and 20000.
                const QByteArray body = serviceFormBody(
                    ServiceRequest::OnlineStatusReport,
                    {QStringLiteral("192.0.2.12"), QStringLiteral("198.51.100.9"), QStringLiteral("100.64.0.2"),
                     QStringLiteral("load-%1").arg(clientIndex), QStringLiteral("loader"), QString::number(report * 10),
                     QString::number(report * 100), QString::number(report * 1000)});
                const auto answer = http.Post("/sysadmin/useradmin/statuscheckqv61032.php", body.toStdString(),
                                              "application/x-www-form-urlencoded");
                // A missing response, a status other than 200, or any body but ok each count as
                // one failure.
                if (!answer || answer->status != 200 || answer->body != "ok")
                    ++failures;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);

    int sessions = 0;
    // Session lines have seven tab-separated fields; only this test's load- sessions count, and
    // fields 5 and 6 must hold the last report's 200 and 2000.
    for (const QString& line : service.admin({QStringLiteral("sessions")}).split(QLatin1Char('\n'))) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() != 7 || !fields.at(0).startsWith(QLatin1String("load-")))
            continue;
        ++sessions;
        EXPECT_EQ(fields.at(5), QString::number(reportsEach * 10)) << line.toStdString();
        EXPECT_EQ(fields.at(6), QString::number(reportsEach * 100)) << line.toStdString();
    }
    EXPECT_EQ(sessions, clients);
}

} // namespace
} // namespace qovane
