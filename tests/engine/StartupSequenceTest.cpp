#include "tests/support/QtPrinters.h"

#include "engine/lines/LineBrowser.h"
#include "engine/lines/LineBrowserView.h"
#include "engine/session/MainLifecycle.h"
#include "engine/session/StartupSequence.h"
#include "tests/doubles/RecordingClipboard.h"
#include "tests/engine/ConnectionRig.h"
#include "ui/lines/NamedLineChoiceView.h"

#include <gtest/gtest.h>

namespace qovane {
namespace {

class KeptBrowserView : public LineBrowserView {
public:
    void setRegionTitles(const QStringList&) override {}
    void setRegionTitleBold(int, bool) override {}
    void showRows(const std::vector<LineRow>&) override {}
    LineNodeRef focusedRow() const override { return noLineNode; }
    void focusRow(LineNodeRef) override {}
    void setSortIndicator(int, bool) override {}
};

// A page host that takes its time and spins the event loop while it does (advancing the virtual
// clock from inside the call), as a page load waiting in a nested loop would: timers go on
// running, and the user picks another region meanwhile.
class SlowPageShell : public testing::RecordingShell {
public:
    SlowPageShell(VirtualScheduler& scheduler, LineBrowser& browser) : scheduler_(scheduler), browser_(browser) {}

    void navigate(const QString& pane, const QString&) override {
        navigated.append(pane);
        // Only the first pages are slow, so a sequence that keeps starting over still ends.
        if (navigated.size() > 3)
            return;
        browser_.regionClicked(1);
        scheduler_.advance(pageDelayMs);
    }

    int pageDelayMs = 0;
    QStringList navigated;

private:
    VirtualScheduler& scheduler_;
    LineBrowser& browser_;
};

// The main window's engines with a catalogue of two regions and a slow page host.
struct StartupRig {
    StartupRig() { loadCatalog(rig.state, QStringLiteral("[North]\nn 01=x,1%,1,1|1\n[South]\ns 01=y,1%,1,1|1\n")); }

    testing::ConnectionRig rig;
    NamedLineChoiceView choice{rig.window};
    KeptBrowserView view;
    RecordingClipboard clipboard;
    LineBrowser browser{{rig.state.lines, rig.config, choice, view, rig.settings, clipboard, rig.localizer}};
    SlowPageShell shell{rig.scheduler, browser};
    StartupSequence startup{{rig.state, rig.config, choice, shell, rig.localizer, rig.scheduler, browser, rig.panel,
                             rig.routes, rig.dns, [] {
                                 return 0;
                             }}};
};

// However long the page host takes, the sequence runs once: the pages are asked for once and
// what the user picked while they loaded stays picked.
TEST(StartupSequenceTest, RunsOnceWhateverThePageHostsDelay) {
    for (const int delayMs : {0, 300, 1500, 4000}) {
        SCOPED_TRACE(delayMs);
        StartupRig fresh;
        fresh.shell.pageDelayMs = delayMs;
        QCoro::Task<> started = fresh.startup.windowShown();
        fresh.rig.scheduler.advance(StartupSequence::delayMs - 1);
        EXPECT_TRUE(fresh.shell.navigated.isEmpty());
        fresh.rig.scheduler.advance(1);
        fresh.rig.scheduler.advance(10000);
        EXPECT_TRUE(started.isReady());
        EXPECT_EQ(fresh.shell.navigated, (QStringList{QStringLiteral("web1"), QStringLiteral("web2")}));
        EXPECT_EQ(fresh.rig.window.text(QStringLiteral("AreaTxt2")), QStringLiteral("South"));
        EXPECT_EQ(fresh.rig.state.startup, StartupStage::Done);
    }
}

// The window closed before the sequence was due: the exit cancels it, so nothing of it runs on
// the closing window.
TEST(StartupSequenceTest, TheExitCancelsASequenceNotYetDue) {
    StartupRig fresh;
    testing::ConnectionRig& rig = fresh.rig;
    MainLifecycle lifecycle({rig.state, rig.window, fresh.choice, fresh.shell, rig.localizer, rig.settings, rig.panel,
                             rig.hotkeys, rig.routes, rig.dns, nullptr, nullptr, &fresh.startup});
    QCoro::Task<> started = fresh.startup.windowShown();
    rig.scheduler.advance(StartupSequence::delayMs / 2);
    lifecycle.exitPath();
    rig.scheduler.advance(10000);
    EXPECT_TRUE(started.isReady());
    EXPECT_TRUE(fresh.shell.navigated.isEmpty());
    EXPECT_EQ(rig.window.text(QStringLiteral("AreaTxt2")), QString());
}

} // namespace
} // namespace qovane
