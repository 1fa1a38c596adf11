/*
 * Runs one service process for the whole abuse suite as a GoogleTest environment. SetUp creates
 * two accounts, opens three sessions through status reports, and takes thread and memory baselines
 * after a first crowd of 500 connections. The tests then send traffic to the shared port and
 * record each answer with count. TearDown compares the service against the baselines and fails on
 * a vanished process, lost sessions, unanswered requests or errors.
 */
#include "AbusedService.h"

#include "RawHttp.h"

#include "protocol/ServiceRequests.h"

#include <QDeadlineTimer>
#include <QFile>

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <csignal>
#include <iostream>
#include <memory>
#include <thread>
#include <vector>

namespace qovane::testing {
namespace {

// Serves both as the online limit given to the demo account and as the number of sessions opened
// for it, so the account stays at its limit throughout.
constexpr int knownSessions = 3;

QString sessionId(int index) {
    return QStringLiteral("abuse-known-%1").arg(index);
}

// The crowd tests hold about a thousand sockets at once, on both ends; the service inherits it.
void raiseOpenFileLimit() {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    // Without privilege only the soft limit can be raised, and only up to the hard one, so it is
    // set to that maximum.
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
}

} // namespace

AbusedService& AbusedService::instance() {
    // Created on the first call, and registered with GoogleTest inside the same initializer, so
    // registration happens once.
    static AbusedService* const service = [] {
        auto* created = new AbusedService;
        ::testing::AddGlobalTestEnvironment(created); // owned by GoogleTest from here on
        return created;
    }();
    return *service;
}

namespace {

// Registered before main() runs the tests.
const AbusedService& registered = AbusedService::instance();

} // namespace

std::string AbusedService::post(std::string_view script, std::string_view body) {
    return std::string("POST ") + scripts + std::string(script) +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
           "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
}

std::string AbusedService::get(std::string_view target) {
    return "GET " + std::string(target) + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
}

void AbusedService::SetUp() {
    raiseOpenFileLimit();
    service_.admin({QStringLiteral("user"), QStringLiteral("add"), QLatin1String(accountName), QStringLiteral("-"),
                    QStringLiteral("--online-limit"), QString::number(knownSessions)},
                   QByteArray(accountPassword) + '\n');
    service_.admin({QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("other"), QStringLiteral("-")},
                   "other123\n");
    ASSERT_TRUE(service_.start()) << service_.errorText().toStdString();
    threadsIdle_ = processStatus("Threads");
    // Each report opens a session with its own id and 30000 ms online. Any answer other than ok
    // ends SetUp through the assertion.
    for (int index = 0; index < knownSessions; ++index) {
        const QByteArray body =
            serviceFormBody(ServiceRequest::OnlineStatusReport,
                            {QStringLiteral("192.0.2.12"), QStringLiteral("198.51.100.9"), QStringLiteral("100.64.0.2"),
                             sessionId(index), QLatin1String(accountName), QStringLiteral("10"), QStringLiteral("20"),
                             QStringLiteral("30000")});
        const std::string answer = exchangeOnce(port(), post("statuscheckqv61032.php", body.toStdString()));
        ASSERT_EQ(bodyOf(answer), "ok") << answer;
    }
    ASSERT_EQ(sessionsOnline(), knownSessions);
    residentKbFresh_ = processStatus("VmRSS");
    // The first crowd leaves the allocator's per-thread arenas and cached thread stacks behind
    // (a few MB, no more on later crowds); memory is compared from there.
    askAtOnce(500);
    waitForIdleWorkersToEnd();
    residentKbBefore_ = processStatus("VmRSS");
}

int AbusedService::askAtOnce(int connections) {
    std::vector<std::unique_ptr<RawConnection>> open;
    for (int i = 0; i < connections; ++i) {
        open.push_back(std::make_unique<RawConnection>(port()));
        open.back()->trickle(versionCheck());
    }
    int answered = 0;
    for (const auto& connection : open) {
        // An empty payload only reads the answer, waiting up to 20000 ms. A status of 0 is tallied
        // as unanswered by count.
        const int status = statusOf(connection->exchange({}, 20000));
        count(status, status == 200);
        answered += status == 200;
    }
    return answered;
}

void AbusedService::count(int status, bool expected) {
    // Status 0 means no HTTP answer came. Errors are tallied separately, so an unexpected 0 counts
    // both as unanswered and as an error.
    ++(status == 0 ? unanswered_ : answered_);
    if (!expected)
        ++errors_;
}

int AbusedService::sessionsOnline() const {
    int online = 0;
    for (const QString& line : service_.admin({QStringLiteral("sessions")}).split(QLatin1Char('\n'))) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        // Only the seeded sessions count: lines with seven tab-separated fields whose id has the
        // seeded prefix and whose fifth field reads online.
        if (fields.size() == 7 && fields.at(0).startsWith(QLatin1String("abuse-known-")) &&
            fields.at(4) == QLatin1String("online"))
            ++online;
    }
    return online;
}

long AbusedService::processStatus(const char* field) const {
    QFile status(QStringLiteral("/proc/%1/status").arg(processId()));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLong();
    return 0;
}

// Workers left over from the crowds end after their idle time; their stacks are not the
// service's memory growing.
void AbusedService::waitForIdleWorkersToEnd() const {
    const QDeadlineTimer limit(20000);
    // Polls every 100 ms, for at most 20 s, until the thread count is back to the count taken
    // before any crowd.
    while (processStatus("Threads") > threadsIdle_ && !limit.hasExpired())
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

void AbusedService::TearDown() {
    // Signal 0 only checks that the process still exists; no signal is sent.
    const bool alive = processId() > 0 && ::kill(pid_t(processId()), 0) == 0;
    waitForIdleWorkersToEnd();
    const long residentKbAfter = processStatus("VmRSS");
    const int sessionsLost = knownSessions - sessionsOnline();
    // Growth is measured against the post-crowd figure: 40000 kB before and 42000 kB after prints
    // 5 %. It prints 0 when that figure could not be read.
    std::cout << "abuse report: requests answered " << answered_ << ", unanswered " << unanswered_ << ", errors "
              << errors_ << ", sessions lost " << sessionsLost << ", service " << (alive ? "alive" : "GONE")
              << "; VmRSS " << residentKbFresh_ << " kB fresh, " << residentKbBefore_ << " kB after a first crowd, "
              << residentKbAfter << " kB after the abuse ("
              << (residentKbBefore_ ? 100.0 * residentKbAfter / residentKbBefore_ - 100 : 0.0) << " %), peak "
              << processStatus("VmHWM") << " kB" << std::endl;
    EXPECT_TRUE(alive);
    EXPECT_EQ(sessionsLost, 0);
    EXPECT_EQ(unanswered_, 0);
    EXPECT_EQ(errors_, 0);
    // Stopped only after the checks, so the figures above describe the service as the tests left
    // it.
    service_.stop();
}

} // namespace qovane::testing
