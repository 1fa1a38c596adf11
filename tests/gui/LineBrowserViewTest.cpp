/*
 * Exercises the line browser view and the line-choice view against the widgets of a real
 * MainWindow. The fixture builds a MainWindow and wraps its region bar and line tree in a
 * QtLineBrowserView. Each test drives the view and then reads the result straight off the Qt
 * widgets, so the assertions see what was actually painted or selected. The later cases wrap the
 * whole window in a WidgetControlView and check that NamedLineChoiceView and named-control reads
 * reach the child widgets with the expected object names.
 */
#include "tests/support/QtPrinters.h"

#include "ui/common/WidgetControlView.h"
#include "ui/lines/NamedLineChoiceView.h"
#include "ui/lines/QtLineBrowserView.h"
#include "ui/lines/RegionBar.h"
#include "ui/main/MainWindow.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace qovane {
namespace {

// Every row gets the same "99%" online rate, so only the name and delay differ between rows.
// Latin-1 conversion is enough because every name and delay passed here is ASCII.
LineRow rowOf(LineNodeRef id, const char* name, const char* delay) {
    LineRow row{id, {}};
    row.record.name = QString::fromLatin1(name);
    row.record.delay = QString::fromLatin1(delay);
    row.record.onlinerate = QStringLiteral("99%");
    return row;
}

class LineBrowserViewTest : public ::testing::Test {
protected:
    // Reads the tree widget's own top-level row, so checks see what the view wrote rather than
    // what it was asked to write.
    QTreeWidgetItem* item(int index) { return window.lineTree()->topLevelItem(index); }
    MainWindow window;
    // This member must stay declared after window, because members are built in declaration order
    // and the view binds references to the window's region bar and tree.
    QtLineBrowserView view{*window.regionBar(), *window.lineTree()};
};

TEST_F(LineBrowserViewTest, RowsAreColouredByTheirDelayBand) {
    // The six delays straddle each band edge. "NA" gets no fill. 200 and 201 fall in different
    // bands, as do 300 and 301. The non-numeric "Unknown" gets grey.
    view.showRows({rowOf(1, "a", "NA"), rowOf(2, "b", "200"), rowOf(3, "c", "201"), rowOf(4, "d", "300"),
                   rowOf(5, "e", "301"), rowOf(6, "f", "Unknown")});
    const QColor expected[] = {QColor(),
                               QColor(170, 255, 155),
                               QColor(200, 255, 150),
                               QColor(225, 255, 140),
                               QColor(240, 255, 140),
                               QColor(164, 162, 165)};
    for (int i = 0; i < 6; ++i) {
        const QBrush fill = item(i)->background(1);
        // A NoBrush background is turned into an invalid QColor, so the "no fill" case compares
        // equal to QColor() and not to the colour a default brush happens to carry.
        EXPECT_EQ(fill.style() == Qt::NoBrush ? QColor() : fill.color(), expected[i]) << i;
        // Rows must keep input order: u'a' + i gives the names a to f.
        EXPECT_EQ(item(i)->text(0), QString(QChar(u'a' + i)));
    }
}

TEST_F(LineBrowserViewTest, FocusedRowIsBoldBlueOnLightBlueUnlessItsBandColoursIt) {
    view.showRows({rowOf(1, "a", "NA"), rowOf(2, "b", "120")});
    // focusRow and focusedRow work with the row id passed to rowOf, not with the tree index.
    view.focusRow(1);
    EXPECT_EQ(view.focusedRow(), 1u);
    // Row "NA" has no band fill, so focus paints column 0 light blue with bold blue text.
    EXPECT_EQ(item(0)->background(0).color(), QColor(100, 200, 255));
    EXPECT_EQ(item(0)->foreground(0).color(), QColor(0, 0, 255));
    EXPECT_TRUE(item(0)->font(0).bold());
    // Moving focus to id 2 must undo the first row's styling: bold off and background back to
    // NoBrush.
    view.focusRow(2);
    EXPECT_FALSE(item(0)->font(0).bold());
    EXPECT_EQ(item(0)->background(0).style(), Qt::NoBrush);
    // A delay of 120 falls in the lowest band, so the band colour stays instead of the focus fill,
    // while bold is still applied.
    EXPECT_EQ(item(1)->background(0).color(), QColor(170, 255, 155));
    EXPECT_TRUE(item(1)->font(0).bold());
}

TEST_F(LineBrowserViewTest, RegionTitlesAndTheBoldSelection) {
    view.setRegionTitles({QStringLiteral("香港"), QStringLiteral("日本")});
    ASSERT_EQ(window.regionBar()->itemCount(), 2);
    // The bold title is what the region bar reports as selected. Clearing it leaves -1, meaning no
    // selection.
    view.setRegionTitleBold(1, true);
    EXPECT_EQ(window.regionBar()->selectedIndex(), 1);
    view.setRegionTitleBold(1, false);
    EXPECT_EQ(window.regionBar()->selectedIndex(), -1);
}

TEST_F(LineBrowserViewTest, LineChoiceReachesTheMainWindowsControls) {
    WidgetControlView controls(&window);
    NamedLineChoiceView choice(controls);
    // Looks up any descendant by object name, so the test pins the exact controls the choice view
    // writes to.
    const auto find = [this](const char* name) {
        return window.findChild<QWidget*>(QLatin1String(name));
    };

    choice.setRegions({QStringLiteral("香港"), QStringLiteral("日本")});
    choice.selectRegion(1);
    auto* regions = qobject_cast<QComboBox*>(find("AreaTxt2"));
    ASSERT_NE(regions, nullptr);
    EXPECT_EQ(regions->count(), 2);
    EXPECT_EQ(regions->currentIndex(), 1);
    EXPECT_EQ(choice.selectedRegionIndex(), 1);
    EXPECT_EQ(choice.selectedRegion(), QStringLiteral("日本"));

    choice.setLines({QStringLiteral("HK 01"), QStringLiteral("HK 02")});
    choice.selectLine(1);
    auto* lines = qobject_cast<QComboBox*>(find("IPAddrTxt"));
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->currentText(), QStringLiteral("HK 02"));
    EXPECT_EQ(choice.lines(), QStringList({QStringLiteral("HK 01"), QStringLiteral("HK 02")}));
    EXPECT_EQ(choice.selectedLineIndex(), 1);
    EXPECT_EQ(choice.currentLine(), QStringLiteral("HK 02"));

    auto* search = qobject_cast<QLineEdit*>(find("linenametxt"));
    ASSERT_NE(search, nullptr);
    // The text is written straight into the line edit, so searchText must read the live widget
    // rather than a stored copy.
    search->setText(QStringLiteral("HK"));
    EXPECT_EQ(choice.searchText(), QStringLiteral("HK"));
    choice.clearSearchText();
    EXPECT_TRUE(search->text().isEmpty());

    choice.showCurrentLine(QStringLiteral("当前节点：HK 02"));
    EXPECT_EQ(qobject_cast<QLabel*>(find("linelabel"))->text(), QStringLiteral("当前节点：HK 02"));
    choice.showBatchTestCaption(QStringLiteral("暂停测速"));
    EXPECT_EQ(qobject_cast<QAbstractButton*>(find("btn_speed"))->text(), QStringLiteral("暂停测速"));
    EXPECT_EQ(choice.batchTestCaption(), QStringLiteral("暂停测速"));
    // The single-test button "cesu" follows setSingleTestEnabled in both directions.
    choice.setSingleTestEnabled(false);
    EXPECT_FALSE(find("cesu")->isEnabled());
    choice.setSingleTestEnabled(true);
    EXPECT_TRUE(find("cesu")->isEnabled());
}

TEST_F(LineBrowserViewTest, HotkeyIsChosenFromTheListAndTakesNoTypedName) {
    WidgetControlView controls(&window);
    EXPECT_FALSE(window.findChild<QComboBox*>(QStringLiteral("shortcutname"))->isEditable());
    controls.setText(QStringLiteral("shortcutname"), QStringLiteral("F9"));
    // The hotkey list starts F6, F7, F8, F9, so choosing "F9" by text selects index 3.
    EXPECT_EQ(controls.currentIndex(QStringLiteral("shortcutname")), 3);
    EXPECT_EQ(controls.text(QStringLiteral("shortcutname")), QStringLiteral("F9"));
    // A name the hotkey code cannot register shows as no choice, which saving refuses.
    controls.setText(QStringLiteral("shortcutname"), QStringLiteral("F13"));
    EXPECT_EQ(controls.text(QStringLiteral("shortcutname")), QString());
}

} // namespace
} // namespace qovane
