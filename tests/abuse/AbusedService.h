#pragma once

#include "tests/support/ServiceProcess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <string_view>

namespace qovane::testing {

inline const char* const scripts = "/sysadmin/useradmin/";

// One qovane-service for the whole suite, abused by every test in turn. It keeps a tally of
// what was sent and, once every test has run, checks that the service is still up with its
// sessions and prints what it took.
class AbusedService : public ::testing::Environment {
public:
    static AbusedService& instance();

    void SetUp() override;
    void TearDown() override;

    int port() const { return service_.port(QStringLiteral("system")); }
    qint64 processId() const { return service_.processId(); }

    // A figure from the service's /proc/PID/status, such as "VmRSS" or "VmHWM" in kB, or "Threads".
    long processStatus(const char* field) const;

    // Counts an answer: answered with an HTTP status, and an error unless `expected` holds.
    void count(int status, bool expected);

    // Opens `connections` connections, sends a version check on each before reading any
    // answer, and answers how many were answered with 200.
    int askAtOnce(int connections);

    // "POST" of a form body to a script, with the headers a client sends.
    static std::string post(std::string_view script, std::string_view body);
    static std::string get(std::string_view target);
    static std::string versionCheck() { return get(std::string(scripts) + "netcheckqv61032.php"); }

    static constexpr const char* accountName = "demo";
    static constexpr const char* accountPassword = "demo123";

private:
    int sessionsOnline() const;
    void waitForIdleWorkersToEnd() const;

    ServiceProcess service_;
    long threadsIdle_ = 0;
    long residentKbFresh_ = 0;
    long residentKbBefore_ = 0;
    std::atomic<int> answered_{0};
    std::atomic<int> unanswered_{0};
    std::atomic<int> errors_{0};
};

} // namespace qovane::testing
