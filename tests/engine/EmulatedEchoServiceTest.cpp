#include "adapters/emulated/EmulatedEchoService.h"

#include <gtest/gtest.h>

namespace qovane {
namespace {

// Round trips are kept to a few milliseconds: the adapter really waits them out.
const QString scenario = QStringLiteral("[default]\n"
                                        "ping_ms = 0\n"
                                        "[host 192.0.2.7]\n"
                                        "ping = silent\n"
                                        "[host 192.0.2.8]\n"
                                        "ping_ms = 5\n"
                                        "[host lines.example]\n"
                                        "ping = Reply\n"
                                        "ping_ms = 3\n");

TEST(EmulatedEchoServiceTest, HostsAnswerAsTheScenarioSays) {
    struct Case {
        const QString& scenario;
        const char* host;
        int timeoutMs;
        std::optional<int> rtt;
    };
    const QString empty;
    const Case cases[] = {
        {scenario, "198.51.100.1", 1000, 0},      // from [default]
        {scenario, "192.0.2.7", 0, std::nullopt}, // silent
        {scenario, "192.0.2.8", 1000, 5},         // its own round trip
        {scenario, "192.0.2.8", 4, std::nullopt}, // slower than the timeout
        {scenario, "lines.example", 1000, 3},     // a name, as written
        {empty, "203.0.113.5", 1000, 40},         // no scenario: the built-in default
    };
    for (const Case& c : cases) {
        EmulatedEchoService service(c.scenario);
        EXPECT_EQ(service.echo(QString::fromLatin1(c.host), 56, 64, c.timeoutMs), c.rtt) << c.host;
    }
}

} // namespace
} // namespace qovane
