#include "tests/netns/NetworkNamespace.h"
#include "tests/netns/TunEchoResponder.h"
#include "tests/support/LineTreeRig.h"
#include "tests/support/QtPrinters.h"

#include "adapters/linux/LinuxEchoService.h"
#include "adapters/qt/QtScheduler.h"
#include "engine/lines/LatencyTester.h"
#include "engine/lines/ThreadedLatencyWorkers.h"
#include "protocol/Scramble.h"

#include <QEventLoop>

#include <gtest/gtest.h>

namespace qovane {
namespace {

using namespace std::chrono_literals;

QString entry(const char* name, const char* host) {
    return QString::fromLatin1(name) + QLatin1Char('=') +
           scrambleLineAddress(QString::fromLatin1(host), ScrambleConstants{}) + QStringLiteral(",99%,1,1|1,\n");
}

// The batch test as the program runs it - producer thread, measuring pool, queued results, the
// real event loop - against far hosts answering in 300 ms, in 1 ms, and never. The exact
// figures a quiet machine gives are the latency benchmark's business.
TEST(LatencyPassTest, EachPassShowsTheHostsDelaysAndCountsTheLostReplies) {
    NetworkNamespace::run([](NetworkNamespace& net) {
        ASSERT_TRUE(net.isolated());
        std::unique_ptr<TunEchoResponder> far;
        try {
            far = std::make_unique<TunEchoResponder>("far0");
        } catch (const std::runtime_error& error) {
            GTEST_SKIP() << "needs TUN devices: " << error.what();
        }
        ASSERT_TRUE(net.ip({"addr", "add", "203.0.113.1/24", "dev", "far0"}));
        ASSERT_TRUE(net.ip({"link", "set", "far0", "up"}));
        // Far enough apart that no lateness of a busy machine puts the fast host behind the slow.
        far->answer(QStringLiteral("203.0.113.10"), 300ms);
        far->answer(QStringLiteral("203.0.113.11"), 1ms);

        testing::LineTreeRig rig(QStringLiteral("[far]\n") + entry("slow", "203.0.113.10") +
                                 entry("fast", "203.0.113.11") + entry("silent", "203.0.113.12"));

        QtScheduler scheduler;
        LinuxEchoService echo;
        ThreadedLatencyWorkers workers;
        LatencyTester tester({rig.state.lines, rig.choice, rig.browser, scheduler, echo, workers, rig.localizer});
        for (int pass = 1; pass <= 2; ++pass) {
            QEventLoop loop;
            bool finished = false;
            tester.measureOnce([&] {
                finished = true;
                loop.quit();
            });
            if (!finished)
                loop.exec();
            ASSERT_EQ(rig.view.names(), QStringList({"fast", "slow", "silent"})) << "pass " << pass;
            // The column shows 90 % of the round trip, which a busy machine can only lengthen:
            // at least 270 for the slow host, and clearly less for the fast one.
            bool numbers = false;
            const int slow = rig.view.record(QStringLiteral("slow"))->delay.toInt(&numbers);
            ASSERT_TRUE(numbers) << "pass " << pass;
            const int fast = rig.view.record(QStringLiteral("fast"))->delay.toInt(&numbers);
            ASSERT_TRUE(numbers) << "pass " << pass;
            EXPECT_GE(slow, 270) << "pass " << pass;
            EXPECT_GE(fast, 0) << "pass " << pass;
            EXPECT_LT(fast, 270) << "pass " << pass;
            EXPECT_EQ(rig.view.record(QStringLiteral("silent"))->delay, QStringLiteral("禁ping"));
            EXPECT_EQ(rig.view.record(QStringLiteral("silent"))->losttimes, pass);
            EXPECT_EQ(rig.view.record(QStringLiteral("slow"))->losttimes, 0);
        }
    });
}

} // namespace
} // namespace qovane
