#include "tests/support/LineTreeRig.h"

#include "adapters/linux/LinuxEchoService.h"
#include "adapters/qt/QtScheduler.h"
#include "engine/lines/LatencyTester.h"
#include "engine/lines/LineCatalog.h"
#include "engine/lines/ThreadedLatencyWorkers.h"
#include "protocol/Scramble.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>

namespace qovane {
namespace {

// CPU time of the whole process, every thread included (the library's own figure counts only
// the thread that runs the benchmark, which here mostly waits).
double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& time) {
        return double(time.tv_sec) + double(time.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Rows on as many loopback addresses, all of which the kernel answers at once.
QString loopbackCatalogue(int rows) {
    QString text = QStringLiteral("[loopback]\n");
    for (int i = 0; i < rows; ++i) {
        const QString host = QStringLiteral("127.0.%1.%2").arg(i / 250).arg(i % 250 + 1);
        text += QStringLiteral("line %1=").arg(i) + scrambleLineAddress(host, ScrambleConstants{}) +
                QStringLiteral(",99%,1,1|1,\n");
    }
    return text;
}

// One batch pass as the program runs it: the 50 ms pacing sets its wall time; the counters give
// the CPU the producer, the pool and the interface thread spent on it.
void BM_BatchPassOverLoopbackRows(benchmark::State& benchState) {
    const int rows = int(benchState.range(0));
    testing::LineTreeRig rig(loopbackCatalogue(rows));
    QtScheduler scheduler;
    LinuxEchoService echo;
    if (!echo.echo(QStringLiteral("127.0.0.1"), 56, 64, 1000)) {
        benchState.SkipWithError("no ICMP socket: needs root or a ping_group_range that admits this group");
        return;
    }
    ThreadedLatencyWorkers workers;
    LatencyTester tester({rig.state.lines, rig.choice, rig.browser, scheduler, echo, workers, rig.localizer});

    double cpuSeconds = 0;
    int measured = 0;
    int slowest = 0;
    for (auto _ : benchState) {
        const double cpuBefore = processCpuSeconds();
        QEventLoop loop;
        bool finished = false;
        tester.measureOnce([&] {
            finished = true;
            loop.quit();
        });
        if (!finished)
            loop.exec();
        cpuSeconds += processCpuSeconds() - cpuBefore;
        measured = 0;
        for (const LineRow& row : rig.browser.rows()) {
            bool isNumber = false;
            const int delay = row.record.delay.toInt(&isNumber);
            measured += isNumber ? 1 : 0;
            slowest = std::max(slowest, isNumber ? delay : 0);
        }
    }
    benchState.counters["process_cpu_s"] = benchmark::Counter(cpuSeconds, benchmark::Counter::kAvgIterations);
    benchState.counters["rows_measured"] = measured;
    benchState.counters["slowest_delay_ms"] = slowest;
}
BENCHMARK(BM_BatchPassOverLoopbackRows)->Arg(1000)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// One echo request to loopback, to set beside what iputils ping reports for the same host.
void BM_EchoLoopback(benchmark::State& benchState) {
    LinuxEchoService echo;
    int answered = 0;
    int sumMs = 0;
    for (auto _ : benchState) {
        const std::optional<int> rtt = echo.echo(QStringLiteral("127.0.0.1"), 56, 64, 1000);
        answered += rtt ? 1 : 0;
        sumMs += rtt.value_or(0);
    }
    if (answered == 0) {
        benchState.SkipWithError("no ICMP socket: needs root or a ping_group_range that admits this group");
        return;
    }
    benchState.counters["rtt_ms_reported"] = double(sumMs) / answered;
}
BENCHMARK(BM_EchoLoopback)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace qovane

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
