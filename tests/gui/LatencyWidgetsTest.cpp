/*
 * Checks the widgets that latency tests paint into: row updates in the line tree through
 * QtLineBrowserView, the SingleTestDialog's placement and named children, and a whole single-line
 * series run by SingleLatencyTest. The first two tests drive the widgets directly. The last builds
 * the full chain from a loaded catalogue through ThreadedLatencyWorkers, a QtScheduler and an
 * emulated echo service to the dialog, then waits on the real event loop until the series stops,
 * covering a finished run, a retry and a run closed early.
 */
#include "tests/support/FakeConverters.h"
#include "tests/support/QtPrinters.h"

#include "adapters/emulated/EmulatedEchoService.h"
#include "adapters/qt/QtScheduler.h"
#include "core/i18n/Localizer.h"
#include "engine/common/SessionState.h"
#include "engine/lines/LineCatalog.h"
#include "engine/lines/SingleLatencyTest.h"
#include "engine/lines/ThreadedLatencyWorkers.h"
#include "protocol/Scramble.h"
#include "tests/support/WaitUntil.h"
#include "ui/common/WidgetControlView.h"
#include "ui/lines/NamedLineChoiceView.h"
#include "ui/lines/QtLineBrowserView.h"
#include "ui/lines/SingleTestDialog.h"
#include "ui/main/MainWindow.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace qovane {
namespace {

// Only name and delay are filled; the tree shows the delay in column 1, and the test below shows
// that different delay texts give different row backgrounds.
LineRow rowOf(LineNodeRef id, const char* name, const char* delay) {
    LineRow row{id, {}};
    row.record.name = QString::fromLatin1(name);
    row.record.delay = QString::fromUtf8(delay);
    return row;
}

// Collects the list's texts in row order so the whole contents compare in one expectation.
QStringList listLines(const QListWidget& list) {
    QStringList lines;
    for (int i = 0; i < list.count(); ++i)
        lines.append(list.item(i)->text());
    return lines;
}

TEST(LatencyTreeTest, AResultRepaintsItsRowInPlaceAndKeepsTheFocus) {
    MainWindow window;
    QtLineBrowserView view(*window.regionBar(), *window.lineTree());
    view.showRows({rowOf(1, "a", "NA"), rowOf(2, "b", "NA"), rowOf(3, "c", "NA")});
    // Row 2 is focused before the updates, so the test can check that updating it keeps its bold
    // mark and focusedRow, while row 3, updated but not focused, stays plain.
    view.focusRow(2);
    view.updateRow(rowOf(2, "b", "90"));
    view.updateRow(rowOf(3, "c", "禁ping"));
    const QTreeWidget& tree = *window.lineTree();
    EXPECT_EQ(tree.topLevelItem(1)->text(1), QStringLiteral("90"));
    EXPECT_EQ(tree.topLevelItem(1)->background(0).color(), QColor(170, 255, 155));
    EXPECT_TRUE(tree.topLevelItem(1)->font(0).bold()) << "still the focused row";
    EXPECT_EQ(view.focusedRow(), 2u);
    EXPECT_EQ(tree.topLevelItem(2)->text(1), QStringLiteral("禁ping"));
    EXPECT_EQ(tree.topLevelItem(2)->background(0).color(), QColor(164, 162, 165));
    EXPECT_FALSE(tree.topLevelItem(2)->font(0).bold());
    // Row 0 was never updated and keeps the delay text it was shown with.
    EXPECT_EQ(tree.topLevelItem(0)->text(1), QStringLiteral("NA"));
}

TEST(SingleTestDialogTest, OpensBesideTheMainWindowWithItsNamedControls) {
    MainWindow window;
    window.move(40, 30);
    window.show();
    SingleTestDialog dialog(&window);
    bool retried = false;
    dialog.retry = [&] {
        retried = true;
    };
    dialog.setTexts(QStringLiteral("Test Speed"), QStringLiteral("Retry Test"));
    dialog.addLine(QStringLiteral("first"));
    // The offsets are added to the main window's position, so here the dialog should sit at
    // window.pos() plus (300, 20).
    dialog.showBesideMainWindow(300, 20);

    EXPECT_EQ(dialog.objectName(), QStringLiteral("TForm1"));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.isModal());
    EXPECT_EQ(dialog.pos(), window.pos() + QPoint(300, 20));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Test Speed"));
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("ListBox1"));
    auto* button = dialog.findChild<QPushButton*>(QStringLiteral("Button1"));
    ASSERT_TRUE(list && button);
    EXPECT_EQ(list->size(), QSize(245, 161));
    EXPECT_EQ(button->text(), QStringLiteral("Retry Test"));
    EXPECT_EQ(listLines(*list), QStringList{QStringLiteral("first")});
    dialog.clearLines();
    EXPECT_EQ(list->count(), 0);
    button->click();
    EXPECT_TRUE(retried);

    // The window moves after the first placement; the second call must follow it rather than keep
    // the old spot.
    window.move(90, 70);
    dialog.showBesideMainWindow(300, 20);
    EXPECT_EQ(dialog.pos(), window.pos() + QPoint(300, 20)) << "each run places it again";
}

// The whole single test on real threads and the real event loop, against the emulated network.
TEST(SingleTestDialogTest, ASeriesFillsTheDialogWhileTheWindowRuns) {
    SessionState state;
    // One region with one line, its address scrambled with default constants; the echo service
    // below is configured for that same host with a 3 ms ping, and the expected list lines carry
    // time=3 ms.
    loadCatalog(state, QStringLiteral("[香港]\nHK 01=") +
                           scrambleLineAddress(QStringLiteral("192.0.2.1"), ScrambleConstants{}) +
                           QStringLiteral(",99%,1,1|1,\n"));
    MainWindow window;
    WidgetControlView controls(&window);
    controls.setItems(QStringLiteral("AreaTxt2"), {QStringLiteral("香港")});
    controls.setCurrentIndex(QStringLiteral("AreaTxt2"), 0);
    controls.setItems(QStringLiteral("IPAddrTxt"), {QStringLiteral("HK 01")});
    controls.setCurrentIndex(QStringLiteral("IPAddrTxt"), 0);
    SingleTestDialog dialog(&window);
    QtScheduler scheduler;
    EmulatedEchoService echo(QStringLiteral("[host 192.0.2.1]\nping_ms = 3\n"));
    testing::PlainConverter converter;
    Localizer localizer(state.languageMode, converter);
    const ScrambleConstants scramble;
    ThreadedLatencyWorkers workers;
    NamedLineChoiceView choice(controls);
    // Every dependency is a local declared above, so each one outlives the test object, which is
    // destroyed first.
    SingleLatencyTest single({state.lines, choice, dialog, scheduler, echo, workers, localizer, scramble});
    dialog.retry = [&] {
        single.retry();
    };

    // Closing the dialog cancels the running series; the last part of the test relies on this.
    dialog.closed = [&] {
        single.cancel();
    };
    // ASSERT_TRUE on this result stops the test if the series never leaves the running state
    // within waitUntil's wait.
    const auto finished = [&] {
        return testing::waitUntil([&] { return !single.isRunning(); });
    };

    single.testCurrentLine();
    ASSERT_TRUE(finished());
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("ListBox1"));
    // A finished series leaves seven identical lines, each made of the line name and the 3 ms echo
    // time.
    EXPECT_EQ(listLines(*list), QStringList(7, QStringLiteral("HK 01:  time=3 ms")));
    EXPECT_TRUE(controls.isEnabled(QStringLiteral("cesu")));
    // The title is not the one given to setTexts in the previous test; the running test sets it
    // through the localizer with the session's untouched language mode.
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("速度测试"));

    dialog.findChild<QPushButton*>(QStringLiteral("Button1"))->click();
    ASSERT_TRUE(finished());
    // Seven again, not fourteen: a retry starts from an empty list.
    EXPECT_EQ(list->count(), 7);

    // Closed before its first answer: the series ends there and the button is back.
    single.testCurrentLine();
    dialog.close();
    ASSERT_TRUE(finished());
    EXPECT_TRUE(controls.isEnabled(QStringLiteral("cesu")));
    // Lets queued events and late answers run, so an empty list here means nothing arrived after
    // the close.
    QTest::qWait(100);
    EXPECT_EQ(list->count(), 0);
}

} // namespace
} // namespace qovane
