/*
 * Exercises LatencyTester on a LatencyRig. The tests cover the batch button starting and stopping
 * repeated passes, the 50 ms per-row echo timing, how results are shown and sorted, the periodic
 * re-sort, and the single-pass measureOnce with its finish callback. The fixture's catalogue has a
 * four-row first region, a one-row second region, and a region whose only line has no address;
 * three hosts answer and one stays silent. Tests hold worker results with holdMeasurements and let
 * them go with releaseMeasurements, which places a result before or after a stop.
 */
#include "tests/engine/LatencyRig.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace qovane {
namespace {

using testing::LatencyRig;
using testing::lineEntry;

// Catalogue order differs from every sort order, so a sort always shows.
QString catalogue() {
    // The line in the third region has no address, so that region yields no tree row.
    return QStringLiteral("[香港]\n") + lineEntry(QStringLiteral("A silent"), "192.0.2.3") +
           lineEntry(QStringLiteral("B slow"), "192.0.2.1") + lineEntry(QStringLiteral("C fast"), "192.0.2.2") +
           lineEntry(QStringLiteral("D mid"), "192.0.2.4") + QStringLiteral("[日本]\n") +
           lineEntry(QStringLiteral("日本 01"), "198.51.100.1") + QStringLiteral("[空]\nempty 01=\n");
}

class LatencyTesterTest : public ::testing::Test {
protected:
    LatencyTesterTest() {
        // The host for A silent is left out of this table, so ScriptedEcho never answers it.
        rig.echo.byHost = {
            {QStringLiteral("192.0.2.1"), 100}, {QStringLiteral("192.0.2.2"), 1}, {QStringLiteral("192.0.2.4"), 23}};
    }

    QString delayOf(const char* name) const { return rig.view.record(QString::fromUtf8(name))->delay; }
    int lostOf(const char* name) const { return rig.view.record(QString::fromUtf8(name))->losttimes; }
    bool running() const { return rig.state.lines.latencyTestRunning; }

    LatencyRig rig{catalogue()};
};

// catalogueOrder is the tree before any sort. byDelay puts C (echo 1) before D (23) and B (100),
// with the silent A last.
const QStringList catalogueOrder = {"A silent", "B slow", "C fast", "D mid"};
const QStringList byDelay = {"C fast", "D mid", "B slow", "A silent"};

TEST_F(LatencyTesterTest, AnEmptyLineBoxOnlyMovesTheFocus) {
    // Text made only of blanks counts as an empty line box.
    rig.window.setText(QStringLiteral("IPAddrTxt"), QStringLiteral("  "));
    rig.tester.batchTestClicked();
    EXPECT_EQ(rig.window.focused, QStringLiteral("IPAddrTxt"));
    EXPECT_EQ(rig.caption(), QStringLiteral("批量测速"));
    EXPECT_FALSE(running());
    rig.scheduler.advance(1000);
    EXPECT_TRUE(rig.echo.requests.isEmpty());
}

// The caption is how the button tells start from stop, in the language shown now.
TEST_F(LatencyTesterTest, CaptionSwitchesInEachLanguage) {
    struct Case {
        int language;
        const char* idle;
        const char* busy;
    };
    const Case cases[] = {
        {language::simplifiedChinese, "批量测速", "暂停测速"},
        {language::english, "Bat Speed", "Pause Speed"},
        {language::traditionalChinese, "T:批量测速", "T:暂停测速"},
    };
    for (const Case& c : cases) {
        // The tester picks the busy caption by the session language, so the idle caption set next
        // has to match that language.
        rig.state.languageMode = c.language;
        rig.window.setText(QStringLiteral("btn_speed"), QString::fromUtf8(c.idle));
        rig.tester.batchTestClicked();
        EXPECT_EQ(rig.caption(), QString::fromUtf8(c.busy));
        EXPECT_TRUE(running()) << c.idle;
        // 120 ms lets two rows be queued, at 50 and 100 ms, before the stop.
        rig.scheduler.advance(120);
        rig.tester.batchTestClicked();
        EXPECT_EQ(rig.caption(), QString::fromUtf8(c.idle));
        EXPECT_FALSE(running()) << c.busy;
    }
    // A running caption of another language does not stop: it starts.
    rig.state.languageMode = language::english;
    rig.window.setText(QStringLiteral("btn_speed"), QStringLiteral("暂停测速"));
    rig.tester.batchTestClicked();
    EXPECT_TRUE(running());
}

TEST_F(LatencyTesterTest, APassMeasuresEveryRowInTurnAndSortsAtItsEnd) {
    // Sorting by name first gives a tree order that differs from both catalogue order and delay
    // order.
    rig.browser.headerClicked(nameColumn);
    const QStringList byNameDescending = {"D mid", "C fast", "B slow", "A silent"};
    ASSERT_EQ(rig.view.names(), byNameDescending);
    rig.tester.batchTestClicked();
    // The indicator moves to delay ascending as soon as the pass starts, even though the rows keep
    // their order until the pass ends.
    EXPECT_EQ(rig.view.indicator, std::pair(delayColumn, false)) << "the test sorts by delay, ascending";
    rig.scheduler.advance(49);
    EXPECT_TRUE(rig.echo.requests.isEmpty()) << "each row waits its 50 ms first";
    // By 150 ms three rows have been measured, at 50, 100 and 150 ms, starting from the top row D.
    rig.scheduler.advance(101);
    ASSERT_EQ(rig.echo.requests.size(), 3);
    EXPECT_EQ(rig.echo.requests.front().host, QStringLiteral("192.0.2.4")) << "in tree order";
    EXPECT_EQ(rig.echo.requests.front().payloadBytes, 56);
    EXPECT_EQ(rig.echo.requests.front().ttl, 64);
    EXPECT_EQ(rig.echo.requests.front().timeoutMs, 4000);
    // Echo times of 23, 1 and 100 show as 20, 0 and 90. A, the row still to come, shows NA.
    EXPECT_EQ(delayOf("D mid"), QStringLiteral("20"));
    EXPECT_EQ(delayOf("C fast"), QStringLiteral("0"));
    EXPECT_EQ(delayOf("B slow"), QStringLiteral("90"));
    EXPECT_EQ(delayOf("A silent"), QStringLiteral("NA"));
    EXPECT_EQ(rig.view.names(), byNameDescending) << "results do not move rows before the pass ends";

    // At 200 ms the fourth row, A, is measured. Its silence turns into the no-reply text and a
    // lost count, and the pass ends with the sort by delay.
    rig.scheduler.advance(50);
    EXPECT_EQ(delayOf("A silent"), QStringLiteral("禁ping"));
    EXPECT_EQ(lostOf("A silent"), 1);
    EXPECT_EQ(rig.view.names(), byDelay);

    // The next pass takes another 200 ms: four rows at 50 ms each.
    rig.scheduler.advance(200);
    EXPECT_EQ(lostOf("A silent"), 2) << "one more lost time per pass";
    EXPECT_EQ(lostOf("B slow"), 0);
    EXPECT_EQ(delayOf("B slow"), QStringLiteral("90"));
}

TEST_F(LatencyTesterTest, SilentHostsShowTheNoReplyTextOfTheLanguage) {
    struct Case {
        int language;
        const char* text;
    };
    const Case cases[] = {{language::simplifiedChinese, "禁ping"},
                          {language::english, "Unknown"},
                          {language::traditionalChinese, "T:禁ping"}};
    for (const Case& c : cases) {
        rig.state.languageMode = c.language;
        rig.tester.measureOnce([] {});
        // 250 ms is enough for the 200 ms pass over four rows to finish and sort.
        rig.scheduler.advance(250);
        EXPECT_EQ(delayOf("A silent"), QString::fromUtf8(c.text));
        EXPECT_EQ(rig.view.names().last(), QStringLiteral("A silent")) << "no reply sorts last";
    }
}

TEST_F(LatencyTesterTest, StoppingSortsOnceAndDiscardsLateResults) {
    rig.workers.holdMeasurements = true;
    rig.tester.batchTestClicked();
    rig.scheduler.advance(100);
    rig.workers.releaseMeasurements();
    rig.scheduler.advance(50);
    // A and B were queued at 50 and 100 ms and released. C, queued at 150 ms, came after the
    // release and is held.
    ASSERT_EQ(rig.workers.held.size(), 1) << "C's measurement is still under way";
    EXPECT_EQ(delayOf("B slow"), QStringLiteral("90"));
    EXPECT_EQ(rig.view.names(), catalogueOrder);

    // The stop sorts once, even though the pass never reached its end.
    rig.tester.batchTestClicked();
    EXPECT_FALSE(running());
    const QStringList stopped = {"B slow", "A silent", "C fast", "D mid"};
    EXPECT_EQ(rig.view.names(), stopped);

    // C's held measurement now completes, but it lands after the stop.
    rig.workers.releaseMeasurements();
    rig.scheduler.advance(5000);
    EXPECT_EQ(delayOf("C fast"), QStringLiteral("NA")) << "a result after the stop changes nothing";
    EXPECT_EQ(rig.view.names(), stopped);
    EXPECT_TRUE(rig.workers.held.isEmpty()) << "nothing is queued after the stop";
}

TEST_F(LatencyTesterTest, RowsStayWhileATestRuns) {
    rig.tester.batchTestClicked();
    rig.browser.regionClicked(1);
    EXPECT_EQ(rig.window.lastMessage(), QStringLiteral("请先关闭测速"));
    EXPECT_EQ(rig.view.names(), catalogueOrder);
    // After the test is stopped, the same region click goes through.
    rig.scheduler.advance(300);
    rig.tester.batchTestClicked();
    rig.browser.regionClicked(1);
    EXPECT_EQ(rig.view.names(), QStringList{QStringLiteral("日本 01")});
}

// What an established connection does: no sort, the idle caption, and nothing more from the
// workers or the re-sort timer.
TEST_F(LatencyTesterTest, StopBatchTestEndsTheTestWithoutSorting) {
    rig.state.languageMode = language::english;
    rig.window.setText(QStringLiteral("btn_speed"), QStringLiteral("Bat Speed"));
    rig.tester.batchTestClicked();
    rig.scheduler.advance(100);
    rig.workers.holdMeasurements = true;
    // B's measurement, queued at 100 ms, completes. The one queued at 150 ms is held when
    // stopBatchTest runs.
    rig.scheduler.advance(50);
    rig.tester.stopBatchTest();
    EXPECT_FALSE(running());
    EXPECT_EQ(rig.caption(), QStringLiteral("Bat Speed"));
    rig.workers.releaseMeasurements();
    rig.scheduler.advance(5000);
    EXPECT_EQ(rig.view.names(), catalogueOrder);
    EXPECT_EQ(delayOf("B slow"), QStringLiteral("90"));
    EXPECT_EQ(delayOf("C fast"), QStringLiteral("NA"));
    // C's echo still runs when it is released, hence three requests, but its result is dropped.
    EXPECT_EQ(rig.echo.requests.size(), 3);

    rig.tester.stopBatchTest();
    EXPECT_EQ(rig.caption(), QStringLiteral("Bat Speed"));
}

TEST_F(LatencyTesterTest, ARowStillMeasuringIsNotQueuedAgain) {
    rig.workers.holdMeasurements = true;
    rig.tester.batchTestClicked();
    // Three 200 ms passes would queue twelve measurements, but a row whose result is still held is
    // skipped.
    rig.scheduler.advance(3 * 200);
    EXPECT_EQ(rig.workers.held.size(), 4) << "three passes, one measurement per row";
    rig.workers.releaseMeasurements();
    // Once released, every row has its result, so the next pass queues all four again.
    rig.scheduler.advance(200);
    EXPECT_EQ(rig.workers.held.size(), 4) << "once measured, each row is queued again";
}

// A tree whose pass lasts longer than the re-sort interval shows the re-sort on its own.
TEST(LatencyResortTest, TheTreeIsResortedEveryTwoSeconds) {
    QString text = QStringLiteral("[big]\n");
    // Sixty rows at 50 ms each make a 3 s pass, which is longer than the 2 s re-sort interval.
    for (int i = 0; i < 60; ++i)
        text += testing::lineEntry(QStringLiteral("line %1").arg(i, 2, 10, QLatin1Char('0')),
                                   QStringLiteral("203.0.113.%1").arg(i + 1).toLatin1().constData());
    LatencyRig rig(text);
    for (int i = 0; i < 60; ++i)
        rig.echo.byHost[QStringLiteral("203.0.113.%1").arg(i + 1)] = 200 - i;
    rig.tester.batchTestClicked();
    rig.scheduler.advance(1999);
    EXPECT_EQ(rig.view.names().front(), QStringLiteral("line 00"));
    rig.scheduler.advance(1);
    EXPECT_EQ(rig.view.names().front(), QStringLiteral("line 38")) << "the fastest of the rows measured so far";
    EXPECT_EQ(rig.view.names().back(), QStringLiteral("line 59")) << "unmeasured rows last";
}

TEST_F(LatencyTesterTest, MeasureOnceWaitsForEveryResultThenSorts) {
    rig.workers.holdMeasurements = true;
    bool finished = false;
    rig.tester.measureOnce([&] { finished = true; });
    rig.scheduler.advance(1000);
    // One held result per row after 1000 ms, because measureOnce queues a single pass.
    EXPECT_EQ(rig.workers.held.size(), 4);
    EXPECT_FALSE(finished) << "results are still under way";
    EXPECT_TRUE(running());

    rig.workers.releaseMeasurements();
    // A zero advance lets the results just released be delivered.
    rig.scheduler.advance(0);
    EXPECT_TRUE(finished);
    EXPECT_FALSE(running());
    EXPECT_EQ(rig.view.names(), byDelay);
    EXPECT_EQ(rig.caption(), QStringLiteral("批量测速"));
    rig.scheduler.advance(1000);
    EXPECT_TRUE(rig.workers.held.isEmpty()) << "one pass only";
}

TEST_F(LatencyTesterTest, MeasureOnceOverAnEmptyTreeFinishesAfterOneWait) {
    // Region 2 has no addressed lines, so the tree is empty.
    rig.browser.regionClicked(2);
    ASSERT_TRUE(rig.view.shown.empty());
    bool finished = false;
    rig.tester.measureOnce([&] { finished = true; });
    // Even with no rows, the single pass waits its 50 ms before finishing.
    rig.scheduler.advance(49);
    EXPECT_FALSE(finished);
    rig.scheduler.advance(1);
    EXPECT_TRUE(finished);
}

TEST_F(LatencyTesterTest, AStopEndsMeasureOnceEarly) {
    rig.workers.holdMeasurements = true;
    bool finished = false;
    rig.tester.measureOnce([&] { finished = true; });
    rig.scheduler.advance(100);
    // Stopping calls the finish callback at once, without waiting for the held results.
    rig.tester.stopBatchTest();
    EXPECT_TRUE(finished);
    rig.workers.releaseMeasurements();
    rig.scheduler.advance(1000);
    // A's result, released after the stop, is never shown.
    EXPECT_EQ(delayOf("A silent"), QStringLiteral("NA"));
}

} // namespace
} // namespace qovane
