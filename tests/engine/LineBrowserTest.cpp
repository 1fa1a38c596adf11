/*
 * Checks LineBrowser over a three-region catalogue. The tests cover region clicks that rebuild the
 * tree and the line box, the guard while a latency test runs, name search, header sorting, taking
 * the current line from clicks, copying it, and restoring a remembered region and line from the
 * settings store. The fixture loads the catalogue into SessionState and wires the browser to
 * recording views, a clipboard and an emulated store. Each test drives one browser method and
 * reads back window texts, tree rows or stored values. Most tests call restoreLineSelection first
 * and then click a region.
 */
#include "tests/support/QtPrinters.h"

#include "tests/support/FakeConverters.h"

#include "adapters/emulated/EmulatedSettingsStore.h"
#include "core/config/AppConfig.h"
#include "core/i18n/Localizer.h"
#include "core/ports/TraditionalConverter.h"
#include "core/settings/SettingsNames.h"
#include "engine/common/SessionState.h"
#include "engine/lines/LineBrowser.h"
#include "engine/lines/LineBrowserView.h"
#include "engine/lines/LineCatalog.h"
#include "protocol/Scramble.h"
#include "tests/doubles/RecordingClipboard.h"
#include "tests/support/RecordingBrowserView.h"
#include "tests/support/RecordingControlView.h"
#include "ui/lines/NamedLineChoiceView.h"

#include <gtest/gtest.h>

namespace qovane {
namespace {

using testing::RecordingControlView;
using namespace settings_names;

using testing::PlainConverter;
using testing::RecordingBrowserView;

// Builds the value part of a catalogue line: the scrambled host, the rate text, then the remaining
// fields, which default to one fixed set.
QString line(const char* host, const char* rate, const char* delayless = "1,1|1,") {
    return scrambleLineAddress(QString::fromLatin1(host), ScrambleConstants{}) + QLatin1Char(',') +
           QString::fromLatin1(rate) + QLatin1Char(',') + QString::fromLatin1(delayless);
}

class LineBrowserTest : public ::testing::Test {
protected:
    void SetUp() override {
        // 日本 02 and empty 01 have no address, so they appear in the line box but never as tree
        // rows.
        const QString text = QStringLiteral("[香港]\n") + "HK 01=" + line("192.0.2.1", "99%") + "\n" +
                             "HK 02=" + line("192.0.2.2", "100%") + "\n" + "hk 03=" + line("192.0.2.3", "98%") + "\n" +
                             QStringLiteral("[日本]\n") + QStringLiteral("日本 01=") + line("198.51.100.1", "97%") +
                             "\n" + QStringLiteral("日本 02=\n") + QStringLiteral("[空]\nempty 01=\n");
        loadCatalog(state, text);
        window.setItems(QStringLiteral("AreaTxt2"), {});
    }

    void remember(const char* region, const char* lineIndex) {
        // Stores the region index, and the line index within that region, as text in machine
        // scope.
        settings.plant(kMachineScope, QStringLiteral("SOFTWARE\\qvdtpubsoft"), kAreaSelection,
                       SettingsValue::ofText(QString::fromLatin1(region)));
        settings.plant(kMachineScope, QStringLiteral("SOFTWARE\\qvdtpubsoft"), kLineSelection,
                       SettingsValue::ofText(QString::fromLatin1(lineIndex)));
    }

    SessionState state;
    AppConfig config;
    RecordingControlView window;
    NamedLineChoiceView choice{window};
    RecordingBrowserView view;
    EmulatedSettingsStore settings;
    RecordingClipboard clipboard;
    PlainConverter converter;
    Localizer localizer{state.languageMode, converter};
    LineBrowser browser{{state.lines, config, choice, view, settings, clipboard, localizer}};
};

TEST_F(LineBrowserTest, RegionClickRebuildsRowsAndLineBox) {
    ASSERT_TRUE(browser.restoreLineSelection());
    window.setText(QStringLiteral("linenametxt"), QStringLiteral("old search"));
    browser.regionClicked(1);
    // The clicked region index becomes the bold one in the region bar.
    EXPECT_EQ(view.bold, 1);
    EXPECT_EQ(view.names(), QStringList{QStringLiteral("日本 01")});
    EXPECT_EQ(window.items(QStringLiteral("IPAddrTxt")),
              QStringList({QStringLiteral("日本 01"), QStringLiteral("日本 02")}));
    EXPECT_EQ(window.text(QStringLiteral("IPAddrTxt")), QStringLiteral("日本 01"));
    // A region click clears the search text.
    EXPECT_TRUE(window.text(QStringLiteral("linenametxt")).isEmpty());
    // The row's record holds the plain host read back from the scrambled catalogue text.
    EXPECT_EQ(browser.rows().front().record.ip, QStringLiteral("198.51.100.1"));

    browser.regionClicked(2);
    EXPECT_TRUE(view.names().isEmpty());
    EXPECT_EQ(window.items(QStringLiteral("IPAddrTxt")), QStringList{QStringLiteral("empty 01")});
}

TEST_F(LineBrowserTest, BusyGuardKeepsTheRowsWhileATestRuns) {
    browser.restoreLineSelection();
    browser.regionClicked(0);
    // With the flag set, the click is refused with an information message and the three 香港 rows
    // stay.
    state.lines.latencyTestRunning = true;
    browser.regionClicked(1);
    EXPECT_EQ(window.lastMessage(), QStringLiteral("请先关闭测速"));
    EXPECT_EQ(window.messages.last().kind, MessageKind::Information);
    EXPECT_EQ(view.names().size(), 3);
    state.lines.latencyTestRunning = false;
    browser.regionClicked(1);
    EXPECT_EQ(view.names().size(), 1);
}

TEST_F(LineBrowserTest, SearchIsCaseSensitiveAndStaysInTheRegion) {
    browser.restoreLineSelection();
    browser.regionClicked(0);
    struct Case {
        const char* text;
        QStringList rows;
        const char* current;
    };
    // Matching is a case-sensitive substring test on the name. HK finds HK 01 and HK 02 but not hk
    // 03, and 02 finds HK 02. The empty text lists the whole region, and 日本 matches nothing
    // because search stays in 香港.
    const Case cases[] = {
        {"HK", {"HK 01", "HK 02"}, "HK 01"},        {"hk", {"hk 03"}, "hk 03"}, {"02", {"HK 02"}, "HK 02"},
        {"", {"HK 01", "HK 02", "hk 03"}, "HK 01"}, {"日本", {}, "HK 01"},
    };
    for (const Case& c : cases) {
        // 4242 marks selectedNode before each search, so the test can tell when a search with no
        // match leaves it untouched.
        state.lines.selectedNode = 4242;
        window.setText(QStringLiteral("linenametxt"), QString::fromUtf8(c.text));
        browser.searchClicked();
        EXPECT_EQ(view.names(), c.rows) << c.text;
        EXPECT_EQ(window.text(QStringLiteral("IPAddrTxt")), QString::fromUtf8(c.current)) << c.text;
        EXPECT_EQ(window.text(QStringLiteral("linenametxt")), QString::fromUtf8(c.text));
        EXPECT_EQ(window.items(QStringLiteral("IPAddrTxt")).size(), 3) << "the line box lists every line";
        if (c.rows.isEmpty())
            EXPECT_EQ(state.lines.selectedNode, 4242u);
        else
            EXPECT_EQ(state.lines.selectedNode, view.focused);
    }
}

TEST_F(LineBrowserTest, HeaderClicksSortAndSwitchDirection) {
    browser.restoreLineSelection();
    browser.regionClicked(0);
    // Column 2 holds the rate. The first click sorts descending as text, giving 99%, 98%, 100%.
    browser.headerClicked(2);
    EXPECT_TRUE(browser.sortDescending());
    EXPECT_EQ(view.names(), QStringList({"HK 01", "hk 03", "HK 02"}));
    // A second click on the same column flips the sort to ascending.
    browser.headerClicked(2);
    EXPECT_FALSE(browser.sortDescending());
    EXPECT_EQ(view.names(), QStringList({"HK 02", "hk 03", "HK 01"})) << "100% sorts before 99% as text";
}

TEST_F(LineBrowserTest, ClickMakesTheFocusedRowTheCurrentLine) {
    browser.restoreLineSelection();
    browser.regionClicked(0);
    view.focusRow(view.rowNamed(QStringLiteral("hk 03")));
    browser.treeClicked();
    EXPECT_EQ(window.text(QStringLiteral("IPAddrTxt")), QStringLiteral("hk 03"));
    EXPECT_EQ(window.text(QStringLiteral("linelabel")), QStringLiteral("当前节点：hk 03"));

    // With no row focused, the current line becomes HK 01, the first row, not the hk 03 clicked
    // before.
    view.focused = noLineNode;
    browser.treeClicked();
    EXPECT_EQ(window.text(QStringLiteral("IPAddrTxt")), QStringLiteral("HK 01"));
}

TEST_F(LineBrowserTest, CopyTakesTheCurrentLineNotTheRowUnderThePointer) {
    browser.restoreLineSelection();
    browser.regionClicked(0);
    // Focusing a row without a click leaves the current line at HK 01.
    view.focusRow(view.rowNamed(QStringLiteral("HK 02")));
    browser.copyLineName();
    EXPECT_EQ(clipboard.text, QStringLiteral("HK 01"));
}

TEST_F(LineBrowserTest, RememberedRegionAndLineAreRestored) {
    struct Case {
        const char* region;
        const char* line;
        bool restored;
        const char* currentRegion;
        const char* currentLine;
    };
    const Case cases[] = {
        {"1", "1", true, "日本", "日本 02"}, {"", "", true, "香港", "HK 01"},       {"-1", "-1", true, "香港", "HK 01"},
        {"0", "9", true, "香港", ""},        {"east", "0", false, "香港", "HK 01"},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh store, fresh views and a fresh browser so no earlier selection
        // carries over; only state.lines is shared.
        EmulatedSettingsStore store;
        RecordingControlView shown;
        NamedLineChoiceView shownChoice(shown);
        RecordingBrowserView bar;
        LineBrowser fresh({state.lines, config, shownChoice, bar, store, clipboard, localizer});
        store.plant(kMachineScope, QStringLiteral("SOFTWARE\\qvdtpubsoft"), kAreaSelection,
                    SettingsValue::ofText(QString::fromLatin1(c.region)));
        store.plant(kMachineScope, QStringLiteral("SOFTWARE\\qvdtpubsoft"), kLineSelection,
                    SettingsValue::ofText(QString::fromLatin1(c.line)));
        const bool restored = fresh.restoreLineSelection();
        EXPECT_EQ(restored, c.restored) << c.region;
        if (restored)
            fresh.clickRememberedRegion();
        else
            fresh.selectFirstRegion();
        EXPECT_EQ(shown.text(QStringLiteral("AreaTxt2")), QString::fromUtf8(c.currentRegion)) << c.region;
        EXPECT_EQ(shown.text(QStringLiteral("IPAddrTxt")), QString::fromUtf8(c.currentLine)) << c.region;
        // Three titles, one per catalogue region.
        EXPECT_EQ(bar.titles.size(), 3) << "the region bar is there in every case";
    }
}

TEST_F(LineBrowserTest, RememberedLineAppliesOnlyToTheRememberedRegion) {
    remember("1", "1");
    ASSERT_TRUE(browser.restoreLineSelection());
    // Clicking a region other than the remembered one ignores the remembered line and takes that
    // region's first line.
    browser.regionClicked(0);
    EXPECT_EQ(window.text(QStringLiteral("IPAddrTxt")), QStringLiteral("HK 01"));
    browser.regionClicked(1);
    EXPECT_EQ(window.text(QStringLiteral("IPAddrTxt")), QStringLiteral("日本 02"));
}

} // namespace
} // namespace qovane
