/*
 * Tests SingleLatencyTest, which sends seven echo requests to the host of the line named in the
 * IPAddrTxt box and lists each answer in a SingleTestView. A LatencyRig supplies the catalogue,
 * the scripted echo service, the virtual scheduler, the worker pool and the window.
 * RecordingDialog captures whatever the engine writes to its dialog. Each test scripts answers
 * through rig.echo, either as a series, a per-host value or a whileEchoing hook that runs during
 * requests. It then calls testCurrentLine, retry or cancel and checks the listed lines, the sent
 * requests, the dialog texts and whether cesu is enabled.
 */
#include "tests/engine/LatencyRig.h"
#include "tests/support/QtPrinters.h"

#include "engine/lines/SingleLatencyTest.h"
#include "engine/lines/SingleTestView.h"

#include <gtest/gtest.h>

namespace qovane {
namespace {

using testing::LatencyRig;
using testing::lineEntry;

// Stores every view call instead of drawing anything, so a test can read back the caption, the
// retry text, the listed lines and where the dialog was placed.
class RecordingDialog : public SingleTestView {
public:
    void setTexts(const QString& shownCaption, const QString& shownRetry) override {
        caption = shownCaption;
        retry = shownRetry;
    }
    void clearLines() override { lines.clear(); }
    void addLine(const QString& line) override { lines.append(line); }
    // shownAt stays empty until the engine shows the dialog, which lets tests tell a run that
    // opened the dialog from one stopped before it.
    void showBesideMainWindow(int right, int down) override { shownAt = {right, down}; }

    QString caption;
    QString retry;
    QStringList lines;
    std::optional<std::pair<int, int>> shownAt;
};

// One region with three entries: HK 01 and HK 03 get addresses through lineEntry, while "HK 02="
// has an empty value, which the refusal test expects to end in an error notice. Tests that never
// set the box expect HK 01's address and label.
QString catalogue() {
    return QStringLiteral("[香港]\n") + lineEntry(QStringLiteral("HK 01"), "192.0.2.1") + QStringLiteral("HK 02=\n") +
           lineEntry(QStringLiteral("HK 03"), "192.0.2.3");
}

class SingleLatencyTestTest : public ::testing::Test {
protected:
    // Applies the same formatting rules that the first test checks literally. No answer, or 1000
    // ms or more, gives a timeout; 0 gives "time<1 ms"; any other value gives "time=N ms". For
    // example, "HK 01" with {0, 12} gives "HK 01:  time<1 ms" and then "HK 01:  time=12 ms".
    QStringList linesFor(const char* label, std::initializer_list<std::optional<int>> answers) const {
        QStringList expected;
        for (const std::optional<int>& answer : answers) {
            if (!answer || *answer >= 1000)
                expected.append(QStringLiteral("Request timed out."));
            else if (*answer == 0)
                expected.append(QString::fromUtf8(label) + QStringLiteral(":  time<1 ms"));
            else
                expected.append(QString::fromUtf8(label) + QStringLiteral(":  time=%1 ms").arg(*answer));
        }
        return expected;
    }

    // rig and dialog are declared before single, so they are built before it and destroyed after
    // it, and everything single is given stays in place for its whole life.
    LatencyRig rig{catalogue()};
    RecordingDialog dialog;
    SingleLatencyTest single{{rig.state.lines, rig.choice, dialog, rig.scheduler, rig.echo, rig.workers, rig.localizer,
                              rig.config.protocol.scramble}};
};

TEST_F(SingleLatencyTestTest, SevenRequestsGiveSevenLines) {
    // The series reaches every formatting branch: 23, 999, 1 and 7 print as times, 0 as under a
    // millisecond, and both the missing answer and 1000 as timeouts.
    rig.echo.series = {23, 0, std::nullopt, 999, 1, 1000, 7};
    bool enabledDuringRequests = false;
    // The hook runs while each request is outstanding and ORs in cesu's state. A single enabled
    // moment during any of the seven requests therefore fails the check further down.
    rig.echo.whileEchoing = [&] {
        enabledDuringRequests |= rig.window.isEnabled(QStringLiteral("cesu"));
    };
    single.testCurrentLine();

    EXPECT_EQ(dialog.lines,
              QStringList({"HK 01:  time=23 ms", "HK 01:  time<1 ms", "Request timed out.", "HK 01:  time=999 ms",
                           "HK 01:  time=1 ms", "Request timed out.", "HK 01:  time=7 ms"}));
    ASSERT_EQ(rig.echo.requests.size(), 7);
    for (const auto& request : rig.echo.requests) {
        EXPECT_EQ(request.host, QStringLiteral("192.0.2.1"));
        EXPECT_EQ(request.payloadBytes, 32);
        EXPECT_EQ(request.ttl, 0) << "the system's default time to live";
        EXPECT_EQ(request.timeoutMs, 1000);
    }
    // The dialog is placed 300 to the right of the main window and 20 down.
    EXPECT_EQ(dialog.shownAt, std::pair(300, 20));
    EXPECT_EQ(dialog.caption, QStringLiteral("速度测试"));
    EXPECT_EQ(dialog.retry, QStringLiteral("重新测试"));
    EXPECT_FALSE(enabledDuringRequests) << "cesu is disabled while the requests run";
    EXPECT_TRUE(rig.window.isEnabled(QStringLiteral("cesu")));
}

TEST_F(SingleLatencyTestTest, NothingIsSentWithoutALineToTest) {
    struct Case {
        int language;
        const char* lineBox;
        bool focus;
        const char* message;
    };
    // The first three texts only put focus on the box, with no message. HK 02, which has no
    // address, and HK 99, which is not in the catalogue, leave focus alone and show a notice in
    // the current language. None of the cases may open the dialog or send a request.
    const Case cases[] = {
        {language::simplifiedChinese, "", true, nullptr},
        {language::simplifiedChinese, "   ", true, nullptr},
        {language::simplifiedChinese, "请选择服务器", true, nullptr},
        {language::simplifiedChinese, "HK 02", false, "发生错误，请关闭程序再重新运行"},
        {language::simplifiedChinese, "HK 99", false, "发生错误，请关闭程序再重新运行"},
        {language::english, "HK 02", false, "Error occurred, please close the program to run"},
    };
    for (const Case& c : cases) {
        // The rig is shared by every case, so focus and messages are cleared each time.
        // echo.requests is never cleared, so its isEmpty check holds across all the cases
        // together.
        rig.state.languageMode = c.language;
        rig.window.focused.clear();
        rig.window.messages.clear();
        rig.window.setText(QStringLiteral("IPAddrTxt"), QString::fromUtf8(c.lineBox));
        single.testCurrentLine();
        EXPECT_EQ(rig.window.focused == QStringLiteral("IPAddrTxt"), c.focus) << c.lineBox;
        EXPECT_EQ(rig.window.lastMessage(), QString::fromUtf8(c.message ? c.message : "")) << c.lineBox;
        if (c.message) {
            EXPECT_EQ(rig.window.messages.last().kind, MessageKind::Notice);
        }
        EXPECT_FALSE(dialog.shownAt) << c.lineBox;
        EXPECT_TRUE(rig.echo.requests.isEmpty()) << c.lineBox;
    }
}

TEST_F(SingleLatencyTestTest, DialogTextsFollowTheLanguage) {
    struct Case {
        int language;
        const char* caption;
        const char* retry;
    };
    const Case cases[] = {{language::simplifiedChinese, "速度测试", "重新测试"},
                          {language::english, "Test Speed", "Retry Test"},
                          {language::traditionalChinese, "T:速度测试", "T:重新测试"}};
    for (const Case& c : cases) {
        rig.state.languageMode = c.language;
        single.testCurrentLine();
        EXPECT_EQ(dialog.caption, QString::fromUtf8(c.caption));
        EXPECT_EQ(dialog.retry, QString::fromUtf8(c.retry));
    }
}

// A line box emptied during the series: the line is still written, after a message.
TEST_F(SingleLatencyTestTest, AnEmptiedLineBoxGivesAMessageAndNoLabel) {
    rig.state.languageMode = language::english;
    rig.echo.series = {5, 5, 5};
    // requests.size() reaches 3 while the third request is outstanding, and at that point the box
    // is cleared. The third listed line (index 2) already has no label, so the label is read as
    // each answer is listed, not once at the start.
    rig.echo.whileEchoing = [&] {
        if (rig.echo.requests.size() == 3)
            rig.window.setText(QStringLiteral("IPAddrTxt"), QString());
    };
    single.testCurrentLine();
    // All seven lines are still written; only the label is lost from the point the box was
    // emptied.
    ASSERT_EQ(dialog.lines.size(), 7);
    EXPECT_EQ(dialog.lines.at(1), QStringLiteral("HK 01:  time=5 ms"));
    EXPECT_EQ(dialog.lines.at(2), QStringLiteral(":  time=5 ms"));
    EXPECT_EQ(rig.window.lastMessage(), QStringLiteral("The error occurred, please retry"));
}

TEST_F(SingleLatencyTestTest, RetryStartsAFreshList) {
    // byHost gives every request to that host the same answer, so the first run lists seven 12 ms
    // lines. If retry did not clear them, the dialog would hold fourteen lines rather than seven
    // lines at 0.
    rig.echo.byHost[QStringLiteral("192.0.2.1")] = 12;
    single.testCurrentLine();
    rig.echo.byHost[QStringLiteral("192.0.2.1")] = 0;
    single.retry();
    EXPECT_EQ(dialog.lines, linesFor("HK 01", {0, 0, 0, 0, 0, 0, 0}));
}

// Each request waits aside while the clock - and every timer on it - runs on.
TEST_F(SingleLatencyTestTest, TheWindowKeepsHandlingEventsDuringTheSeries) {
    // Each request waits 30 virtual ms aside, so the series takes at least 210 ms. The 100 ms
    // timer therefore fires partway through and must see between one and six lines.
    rig.workers.asideDelayMs = 30;
    rig.echo.byHost[QStringLiteral("192.0.2.1")] = 30;
    std::optional<qsizetype> linesWhenTimerFired;
    rig.scheduler.singleShot(100, [&] { linesWhenTimerFired = dialog.lines.size(); });
    single.testCurrentLine();
    rig.scheduler.advance(1000);
    ASSERT_TRUE(linesWhenTimerFired);
    EXPECT_TRUE(*linesWhenTimerFired > 0 && *linesWhenTimerFired < 7) << *linesWhenTimerFired;
    EXPECT_EQ(dialog.lines, linesFor("HK 01", {30, 30, 30, 30, 30, 30, 30}));
    EXPECT_GE(rig.scheduler.elapsedMs(), 7 * 30);
}

// Closing the dialog (or the window's exit) ends the series: no further request is sent, no
// late answer is listed, and the button is back.
TEST_F(SingleLatencyTestTest, ClosingTheDialogEndsTheSeriesAndEnablesTheButton) {
    rig.workers.asideDelayMs = 30;
    rig.echo.byHost[QStringLiteral("192.0.2.1")] = 30;
    // The cancel at 100 ms falls roughly four requests into a 210 ms series.
    rig.scheduler.singleShot(100, [&] { single.cancel(); });
    single.testCurrentLine();
    rig.scheduler.advance(1000);
    EXPECT_LT(dialog.lines.size(), 7);
    // A request that was already outstanding when cancel ran may have been sent without its answer
    // being listed, hence the allowance of one.
    EXPECT_LE(rig.echo.requests.size(), dialog.lines.size() + 1);
    EXPECT_TRUE(rig.window.isEnabled(QStringLiteral("cesu")));
    EXPECT_FALSE(single.isRunning());
}

// The line menu's test while a series runs: the newer test replaces it, and only the newer
// line's answers are listed.
TEST_F(SingleLatencyTestTest, ANewerTestReplacesTheRunningOne) {
    rig.workers.asideDelayMs = 30;
    rig.echo.byHost[QStringLiteral("192.0.2.1")] = 30;
    rig.echo.byHost[QStringLiteral("192.0.2.3")] = 5;
    // At 100 ms HK 01's series is partway through. Starting HK 03 must clear HK 01's lines and
    // keep any late HK 01 answer out of the list.
    rig.scheduler.singleShot(100, [&] {
        rig.window.setText(QStringLiteral("IPAddrTxt"), QStringLiteral("HK 03"));
        single.testCurrentLine();
    });
    single.testCurrentLine();
    rig.scheduler.advance(2000);
    // Seven 5 ms lines for HK 03 and nothing else shows that the earlier lines were cleared and
    // that none of HK 01's late 30 ms answers were appended.
    EXPECT_EQ(dialog.lines, linesFor("HK 03", {5, 5, 5, 5, 5, 5, 5}));
    EXPECT_TRUE(rig.window.isEnabled(QStringLiteral("cesu")));
    EXPECT_FALSE(single.isRunning());
}

} // namespace
} // namespace qovane
