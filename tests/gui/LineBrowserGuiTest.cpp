/*
 * Runs the line browser end to end in a shown MainWindow: a LineBrowser over the session's
 * catalogue, the window's region bar and line tree, emulated settings and a recording clipboard,
 * wired by connectLineBrowser and driven with QTest mouse and key events. The catalogue has four
 * regions: five lines in the first, two in the second, two address-less lines in the third and
 * none in the fourth. The fixture swaps message boxes for a recorder so refusals can be counted,
 * and startUp repeats the client's start sequence. Tests check combo boxes, tree rows, the bold
 * region title and the session's selected node together, since the browser keeps all of them in
 * step.
 */
#include "tests/support/QtPrinters.h"

#include "adapters/emulated/EmulatedSettingsStore.h"
#include "adapters/linux/OpenCcConverter.h"
#include "app/gui/LineBrowserWiring.h"
#include "core/config/AppConfig.h"
#include "core/i18n/Localizer.h"
#include "core/settings/SettingsNames.h"
#include "engine/common/SessionState.h"
#include "engine/lines/LineBrowser.h"
#include "engine/lines/LineCatalog.h"
#include "protocol/Scramble.h"
#include "tests/doubles/RecordingClipboard.h"
#include "ui/common/WidgetControlView.h"
#include "ui/lines/NamedLineChoiceView.h"
#include "ui/lines/QtLineBrowserView.h"
#include "ui/lines/RegionBar.h"
#include "ui/main/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace qovane {
namespace {

using namespace settings_names;

const QString hongKong = QStringLiteral("香港");
const QString japan = QStringLiteral("日本");

// One catalogue entry as the service writes it: scrambled address, online rate, mark, kind.
QString entry(const char* name, const char* host, const char* rate) {
    // Each entry ends in a newline, so entries concatenate straight into one section.
    return QString::fromUtf8(name) + QLatin1Char('=') + scrambleLineAddress(QString::fromLatin1(host), {}) +
           QLatin1Char(',') + QString::fromLatin1(rate) + QStringLiteral(",1,1|1,\n");
}

// Two rates repeat so that re-sorting rows with equal keys shows; "hk 03" is the only name in
// small letters so that a case-blind search or sort shows too.
QString catalogueText() {
    // The rates are HK 01 99%, HK 02 100%, hk 03 98%, HK 04 99% and HK 05 97%; the two
    // address-less entries of the third region appear in the line combo but never as tree rows.
    return QStringLiteral("[香港]\n") + entry("HK 01", "192.0.2.1", "99%") + entry("HK 02", "192.0.2.2", "100%") +
           entry("hk 03", "192.0.2.3", "98%") + entry("HK 04", "192.0.2.4", "99%") +
           entry("HK 05", "192.0.2.5", "97%") + QStringLiteral("[日本]\n") + entry("日本 01", "198.51.100.1", "96%") +
           entry("日本 02", "198.51.100.2", "95%") + QStringLiteral("[维护中]\nempty 01=\nempty 02=\n[即将开放]\n");
}

// One message box request as the recorder saw it.
struct Message {
    MessageKind kind;
    QString text;
};

class LineBrowserGuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        state.languageMode = language::simplifiedChinese;
        loadCatalog(state, catalogueText());
        connectLineBrowser(window, browser, [this] { ++refreshes; });
        // The answerer is static, so it is process-wide; it captures this, which is why TearDown
        // clears it before the fixture goes away. Every box is answered true without being shown.
        WidgetControlView::setMessageAnswerer([this](MessageKind kind, bool, const QString& text) {
            messages.push_back({kind, text});
            return true;
        });
        window.show();
        // The window must be exposed before title buttons and rows have the geometry that the
        // mouse clicks below aim at.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override { WidgetControlView::setMessageAnswerer({}); }

    // What the client does once the main window is shown.
    void startUp() {
        // When no remembered selection can be restored, the first region is chosen instead; in
        // either case the remembered region's title is then clicked, which fills the tree.
        if (!browser.restoreLineSelection())
            browser.selectFirstRegion();
        browser.clickRememberedRegion();
    }

    // Plants the region and line selections as text under the machine scope of the fixture's
    // store.
    void remember(const char* region, const char* line) {
        settings.plant(kMachineScope, QStringLiteral("SOFTWARE\\qvdtpubsoft"), kAreaSelection,
                       SettingsValue::ofText(QString::fromLatin1(region)));
        settings.plant(kMachineScope, QStringLiteral("SOFTWARE\\qvdtpubsoft"), kLineSelection,
                       SettingsValue::ofText(QString::fromLatin1(line)));
    }

    template <typename Control> Control* control(const char* name) {
        // A missing control fails the test under its name but still returns null to the caller.
        auto* found = window.findChild<Control*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QComboBox* lineBox() { return control<QComboBox>("IPAddrTxt"); }
    QComboBox* regionList() { return control<QComboBox>("AreaTxt2"); }
    QLineEdit* searchField() { return control<QLineEdit>("linenametxt"); }
    QTreeWidget* tree() { return window.lineTree(); }
    RegionBar* bar() { return window.regionBar(); }

    QStringList comboItems(QComboBox* combo) {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        return items;
    }
    QStringList rowNames() {
        QStringList names;
        for (int i = 0; i < tree()->topLevelItemCount(); ++i)
            names << tree()->topLevelItem(i)->text(0);
        return names;
    }
    // Looks a row up by its name column; when the row is absent, the failure names it and null
    // comes back, so callers assert before using the result.
    QTreeWidgetItem* row(const QString& name) {
        for (int i = 0; i < tree()->topLevelItemCount(); ++i)
            if (tree()->topLevelItem(i)->text(0) == name)
                return tree()->topLevelItem(i);
        ADD_FAILURE() << "no row " << name.toStdString();
        return nullptr;
    }
    QString currentRowName() {
        const QTreeWidgetItem* item = tree()->currentItem();
        return item ? item->text(0) : QString();
    }

    void clickRegion(int index) {
        // Titles added to a shown bar appear once the event loop has run.
        QApplication::processEvents();
        // These asserts return only from this helper, so a missing or hidden title skips the click
        // while the calling test carries on.
        QPushButton* title = bar()->titleButton(index);
        ASSERT_NE(title, nullptr) << index;
        ASSERT_TRUE(title->isVisible()) << index;
        QTest::mouseClick(title, Qt::LeftButton);
    }
    void clickRow(const QString& name, Qt::MouseButton button = Qt::LeftButton) {
        QTreeWidgetItem* item = row(name);
        ASSERT_NE(item, nullptr);
        // The click lands on the centre of the row's rectangle in viewport coordinates, where the
        // tree takes mouse input.
        QTest::mouseClick(tree()->viewport(), button, {}, tree()->visualItemRect(item).center());
    }
    void clickHeader(int column) {
        QHeaderView* header = tree()->header();
        // The centre of the section in header viewport coordinates, so the click hits the column
        // even after earlier resizes.
        const QPoint middle(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                            header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, middle);
    }
    void triggerLineMenuItem(const char* name) {
        // Actions are found by object name; the first match is triggered and the helper returns at
        // once.
        for (QAction* action : control<QMenu>("linemenu")->actions())
            if (action->objectName() == QLatin1String(name))
                return action->trigger();
        ADD_FAILURE() << "no item " << name;
    }
    // The bar marks the selected region with a bold title, so this collects the captions of every
    // bold title; exactly one is expected.
    QStringList boldTitles() {
        QStringList titles;
        for (int i = 0; i < bar()->itemCount(); ++i)
            if (bar()->titleButton(i)->font().bold())
                titles << bar()->caption(i);
        return titles;
    }

    // Declaration order follows the dependencies: the control views need the window, the localizer
    // reads the language mode of state, and browser, built last, takes references to everything
    // above it.
    MainWindow window;
    WidgetControlView controls{&window};
    NamedLineChoiceView choice{controls};
    QtLineBrowserView view{*window.regionBar(), *window.lineTree()};
    SessionState state;
    AppConfig config;
    EmulatedSettingsStore settings;
    RecordingClipboard clipboard;
    OpenCcConverter converter;
    Localizer localizer{state.languageMode, converter};
    LineBrowser browser{{state.lines, config, choice, view, settings, clipboard, localizer}};
    int refreshes = 0;
    std::vector<Message> messages;
};

TEST_F(LineBrowserGuiTest, ClickingARegionTitleShowsItsLinesAndMarksTheTitle) {
    startUp();
    const struct {
        int region;
        QStringList rows;
        QStringList lines;
        QString current;
    } cases[] = {
        {1, {"日本 01", "日本 02"}, {"日本 01", "日本 02"}, "日本 01"},
        {2, {}, {"empty 01", "empty 02"}, "empty 01"},
        {3, {}, {}, ""},
        {0, {"HK 01", "HK 02", "hk 03", "HK 04", "HK 05"}, {"HK 01", "HK 02", "hk 03", "HK 04", "HK 05"}, "HK 01"},
    };
    // Regions are visited in the order 1, 2, 3, 0, so every click leaves a different title and the
    // last one returns to the start region.
    for (const auto& c : cases) {
        // Text is planted before each click to show that switching to a region with lines clears
        // the search field.
        searchField()->setText(QStringLiteral("left over"));
        clickRegion(c.region);
        EXPECT_EQ(rowNames(), c.rows) << c.region;
        EXPECT_EQ(comboItems(lineBox()), c.lines) << c.region;
        EXPECT_EQ(lineBox()->currentText(), c.current) << c.region;
        EXPECT_EQ(regionList()->currentIndex(), c.region);
        EXPECT_EQ(bar()->selectedIndex(), c.region);
        EXPECT_EQ(boldTitles(), QStringList{bar()->caption(c.region)}) << "the previous title is normal again";
        // Only regions with lines are checked here; the fourth region has none, and its field is
        // left unchecked.
        if (!c.lines.isEmpty()) {
            EXPECT_TRUE(searchField()->text().isEmpty()) << c.region;
        }
        EXPECT_EQ(bar()->itemCount(), 4);
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(LineBrowserGuiTest, RegionSwitchDuringALatencyTestIsRefused) {
    startUp();
    // The flag is set directly on the session, with no real latency test running.
    state.lines.latencyTestRunning = true;
    clickRegion(1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages.front().kind, MessageKind::Information);
    EXPECT_EQ(messages.front().text, QStringLiteral("请先关闭测速"));
    EXPECT_EQ(rowNames().size(), 5);
    EXPECT_EQ(lineBox()->currentText(), QStringLiteral("HK 01"));
    EXPECT_EQ(regionList()->currentText(), hongKong);
    EXPECT_EQ(boldTitles(), QStringList{hongKong});

    searchField()->setText(QStringLiteral("02"));
    QTest::keyClick(searchField(), Qt::Key_Return);
    EXPECT_EQ(messages.size(), 2u) << "the search is refused too";
    EXPECT_EQ(rowNames().size(), 5);

    // Once the flag is cleared the same click works, and the message count stays at the two
    // refusals.
    state.lines.latencyTestRunning = false;
    clickRegion(1);
    EXPECT_EQ(rowNames(), QStringList({"日本 01", "日本 02"}));
    EXPECT_EQ(boldTitles(), QStringList{japan});
    EXPECT_EQ(messages.size(), 2u);
}

TEST_F(LineBrowserGuiTest, SearchFiltersTheCurrentRegionCaseSensitively) {
    startUp();
    const QStringList allLines{"HK 01", "HK 02", "hk 03", "HK 04", "HK 05"};
    const struct {
        const char* text;
        bool byEnter;
        QStringList rows;
    } cases[] = {
        {"HK", true, {"HK 01", "HK 02", "HK 04", "HK 05"}},
        {"hk", false, {"hk 03"}},
        {"04", true, {"HK 04"}},
        {"日本", false, {}},
        {"hK", true, {}},
        {"", false, allLines},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        // Both the combo index and the selected node are planted before each search, so the test
        // sees what the search changed.
        lineBox()->setCurrentIndex(2);
        state.lines.selectedNode = 4242;
        searchField()->setText(text);
        if (c.byEnter)
            QTest::keyClick(searchField(), Qt::Key_Return);
        else
            QTest::mouseClick(control<QPushButton>("linenamesearch"), Qt::LeftButton);

        EXPECT_EQ(rowNames(), c.rows) << c.text;
        EXPECT_EQ(comboItems(lineBox()), allLines) << c.text;
        EXPECT_EQ(searchField()->text(), text);
        EXPECT_EQ(bar()->itemCount(), 4) << c.text;
        EXPECT_EQ(boldTitles(), QStringList{hongKong}) << c.text;
        // With no match the combo still ends on the region's first line, HK 01, not on index 2,
        // while the selected node keeps its planted value.
        if (c.rows.isEmpty()) {
            EXPECT_EQ(lineBox()->currentText(), QStringLiteral("HK 01")) << c.text;
            EXPECT_EQ(state.lines.selectedNode, 4242u) << c.text;
            continue;
        }
        // With a match the first visible row becomes current and focused, and the combo and the
        // session follow it.
        ASSERT_EQ(currentRowName(), c.rows.front()) << c.text;
        EXPECT_TRUE(tree()->currentItem()->font(0).bold()) << c.text;
        EXPECT_EQ(lineBox()->currentText(), c.rows.front()) << c.text;
        EXPECT_EQ(state.lines.selectedNode, view.focusedRow()) << c.text;
    }
}

TEST_F(LineBrowserGuiTest, HeaderClicksSwitchTheDirectionAndKeepTheFocusedRow) {
    startUp();
    // hk 03 is made the focused row first; every step checks that it stays current and bold
    // however the rows move.
    clickRow(QStringLiteral("hk 03"));
    // Every delay is still "NA", so the delay column shows how equal keys move.
    const struct {
        int column;
        bool descending;
        QStringList rows;
    } steps[] = {
        {1, true, {"HK 05", "HK 04", "hk 03", "HK 02", "HK 01"}},
        {1, false, {"HK 05", "HK 04", "hk 03", "HK 02", "HK 01"}},
        {1, true, {"HK 01", "HK 02", "hk 03", "HK 04", "HK 05"}},
        {2, false, {"HK 02", "HK 05", "hk 03", "HK 01", "HK 04"}},
        {2, true, {"HK 04", "HK 01", "hk 03", "HK 05", "HK 02"}},
        {2, false, {"HK 02", "HK 05", "hk 03", "HK 04", "HK 01"}},
        {2, true, {"HK 01", "HK 04", "hk 03", "HK 05", "HK 02"}},
        {0, false, {"HK 01", "HK 02", "HK 04", "HK 05", "hk 03"}},
        {0, true, {"hk 03", "HK 05", "HK 04", "HK 02", "HK 01"}},
    };
    // The direction flips on every header click, whichever column is clicked: descending,
    // ascending, descending and so on. Descending is the reverse of a stable ascending sort of the
    // rows as they stand. Rates sort as text, so 100% comes before 97%: step 4 gives HK 02, HK 05,
    // hk 03, then the equal pair HK 01 and HK 04 in their previous order, and step 5 reverses that
    // whole list. Names compare case-sensitively, so hk 03 sorts after every HK name.
    int step = 0;
    for (const auto& s : steps) {
        clickHeader(s.column);
        EXPECT_EQ(rowNames(), s.rows) << "step " << step;
        EXPECT_EQ(browser.sortDescending(), s.descending) << "step " << step;
        EXPECT_EQ(tree()->header()->sortIndicatorSection(), s.column) << "step " << step;
        EXPECT_EQ(tree()->header()->sortIndicatorOrder(), s.descending ? Qt::DescendingOrder : Qt::AscendingOrder)
            << "step " << step;
        EXPECT_EQ(currentRowName(), QStringLiteral("hk 03")) << "step " << step;
        EXPECT_TRUE(row(QStringLiteral("hk 03"))->font(0).bold()) << "step " << step;
        ++step;
    }
    EXPECT_EQ(lineBox()->currentText(), QStringLiteral("hk 03")) << "sorting leaves the current line alone";
}

TEST_F(LineBrowserGuiTest, ClickingARowMakesItTheCurrentLine) {
    startUp();
    const struct {
        const char* name;
        bool doubleClick;
    } cases[] = {{"HK 04", false}, {"hk 03", true}, {"HK 01", false}};
    // Rows are clicked out of order, and hk 03 also takes a double click, to show that each click
    // moves the combo, the label, the current row and the row colour.
    for (const auto& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        QTreeWidgetItem* item = row(name);
        ASSERT_NE(item, nullptr);
        const QPoint middle = tree()->visualItemRect(item).center();
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, middle);
        // QTest sends a double click as the second press alone; the release completes it.
        if (c.doubleClick) {
            QTest::mouseDClick(tree()->viewport(), Qt::LeftButton, {}, middle);
            QTest::mouseRelease(tree()->viewport(), Qt::LeftButton, {}, middle);
        }
        EXPECT_EQ(lineBox()->currentText(), name);
        EXPECT_EQ(control<QLabel>("linelabel")->text(), QStringLiteral("当前节点：") + name);
        EXPECT_EQ(currentRowName(), name);
        EXPECT_EQ(item->foreground(0).color(), QColor(0, 0, 255)) << c.name;
    }
    // Still five rows, so a double click does not open or rebuild anything.
    EXPECT_EQ(rowNames().size(), 5) << "a double click only selects";
}

TEST_F(LineBrowserGuiTest, ClickInAnEmptyTreeGoesBackToTheFirstLine) {
    startUp();
    // The third region's lines have no address, so its tree stays empty while its combo holds two
    // lines.
    clickRegion(2);
    ASSERT_EQ(tree()->topLevelItemCount(), 0);
    lineBox()->setCurrentIndex(1);
    // A click on empty tree space, with the combo on its second line, returns the combo to the
    // region's first line.
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, QPoint(40, 10));
    EXPECT_EQ(lineBox()->currentText(), QStringLiteral("empty 01"));
}

TEST_F(LineBrowserGuiTest, LineLabelFollowsTheLanguage) {
    const struct {
        int mode;
        QString label;
    } cases[] = {
        {language::english, QStringLiteral("Line:HK 02")},
        {language::traditionalChinese, QStringLiteral("當前節點：HK 02")},
    };
    startUp();
    for (const auto& c : cases) {
        // Traditional Chinese needs the OpenCC converter, so that case is skipped on machines
        // where it is not available.
        if (c.mode == language::traditionalChinese && !converter.isAvailable())
            continue;
        // The language changes between clicks, and the label is rebuilt on the next click in the
        // new language.
        state.languageMode = c.mode;
        clickRow(QStringLiteral("HK 02"));
        EXPECT_EQ(control<QLabel>("linelabel")->text(), c.label) << c.mode;
    }
}

TEST_F(LineBrowserGuiTest, CopyAfterARightClickTakesTheCurrentLine) {
    startUp();
    clickRow(QStringLiteral("HK 02"));
    // A right click opens the menu target without changing the current row, so the copy below
    // takes HK 02, not HK 05.
    clickRow(QStringLiteral("HK 05"), Qt::RightButton);
    EXPECT_EQ(currentRowName(), QStringLiteral("HK 02"));
    triggerLineMenuItem("N19");
    EXPECT_EQ(clipboard.text, QStringLiteral("HK 02"));
    // The copy must not trigger the refresh callback.
    EXPECT_EQ(refreshes, 0);
}

TEST_F(LineBrowserGuiTest, StartUpRestoresTheRememberedSelection) {
    const struct {
        const char* region;
        const char* line;
        QString currentRegion;
        QString currentLine;
        int lineIndex;
        int rows;
    } cases[] = {
        {"1", "1", japan, "日本 02", 1, 2},
        {"0", "9", hongKong, "", -1, 5},
        {"east", "1", hongKong, "HK 01", 0, 5},
        {"", "", hongKong, "HK 01", 0, 5},
    };
    // Each case gets a fresh window, store and browser, so no selection carries over, though all
    // share the fixture's line catalogue.
    for (const auto& c : cases) {
        EmulatedSettingsStore store;
        MainWindow shown;
        WidgetControlView shownControls(&shown);
        NamedLineChoiceView shownChoice(shownControls);
        QtLineBrowserView shownView(*shown.regionBar(), *shown.lineTree());
        LineBrowser fresh({state.lines, config, shownChoice, shownView, store, clipboard, localizer});
        connectLineBrowser(shown, fresh, [] {});
        store.plant(kMachineScope, QStringLiteral("SOFTWARE\\qvdtpubsoft"), kAreaSelection,
                    SettingsValue::ofText(QString::fromLatin1(c.region)));
        store.plant(kMachineScope, QStringLiteral("SOFTWARE\\qvdtpubsoft"), kLineSelection,
                    SettingsValue::ofText(QString::fromLatin1(c.line)));
        shown.show();
        if (!fresh.restoreLineSelection())
            fresh.selectFirstRegion();
        fresh.clickRememberedRegion();

        auto* box = shown.findChild<QComboBox*>(QStringLiteral("IPAddrTxt"));
        EXPECT_EQ(shown.findChild<QComboBox*>(QStringLiteral("AreaTxt2"))->currentText(), c.currentRegion) << c.region;
        EXPECT_EQ(box->currentText(), c.currentLine) << c.region;
        EXPECT_EQ(box->currentIndex(), c.lineIndex) << c.region;
        EXPECT_EQ(shown.lineTree()->topLevelItemCount(), c.rows) << c.region;
        EXPECT_EQ(shown.regionBar()->itemCount(), 4) << c.region;
        EXPECT_EQ(shown.regionBar()->caption(shown.regionBar()->selectedIndex()), c.currentRegion) << c.region;

        // The bar must work after every start, the fallback included.
        QTest::mouseClick(shown.regionBar()->titleButton(1), Qt::LeftButton);
        EXPECT_EQ(shown.lineTree()->topLevelItemCount(), 2) << c.region;
        EXPECT_EQ(shown.regionBar()->selectedIndex(), 1) << c.region;
    }
}

TEST_F(LineBrowserGuiTest, RefreshMenuItemRunsTheRefresh) {
    startUp();
    // The refresh item calls the callback given to connectLineBrowser once per trigger.
    control<QAction>("N14")->trigger();
    EXPECT_EQ(refreshes, 1);
}

} // namespace
} // namespace qovane
