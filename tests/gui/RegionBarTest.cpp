/*
 * Checks RegionBar, a scrolling column of title buttons: captions keep the order they were added
 * in, and selecting an index makes only that title bold. A click emits itemClicked without
 * changing the selection, and clear empties the bar. Titles keep a fixed height and scroll once
 * there are more than fit. Each test starts from a fixed-size bar that SetUp fills with three
 * captions.
 */
#include "ui/lines/RegionBar.h"
#include "tests/support/QtPrinters.h"

#include <QApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace qovane {
namespace {

class RegionBarTest : public testing::Test {
protected:
    void SetUp() override {
        bar_.resize(102, 482);
        for (const char* region : {"电信", "联通", "移动"})
            bar_.addItem(QString::fromUtf8(region));
    }

    // One entry per title, in index order, so a test can compare the bold state of every button
    // with a literal list.
    QList<bool> boldTitles() const {
        QList<bool> bold;
        for (int index = 0; index < bar_.itemCount(); ++index)
            bold << bar_.titleButton(index)->font().bold();
        return bold;
    }

    RegionBar bar_;
};

TEST_F(RegionBarTest, ItemsKeepTheirOrderAndCaptions) {
    EXPECT_EQ(bar_.objectName(), QStringLiteral("sb"));
    EXPECT_EQ(bar_.itemCount(), 3);
    // addItem returns the new title's index, so a fourth caption lands at 3.
    EXPECT_EQ(bar_.addItem(QStringLiteral("香港")), 3);
    QStringList captions;
    for (int index = 0; index < bar_.itemCount(); ++index)
        captions << bar_.caption(index);
    EXPECT_EQ(captions, QStringList({"电信", "联通", "移动", "香港"}));
    // Indexes out of range give an empty caption and a null button, not a failure.
    EXPECT_EQ(bar_.caption(4), QString());
    EXPECT_EQ(bar_.titleButton(-1), nullptr);
}

TEST_F(RegionBarTest, SelectionMakesExactlyOneTitleBold) {
    const struct {
        int selected;
        QList<bool> bold;
        int reported;
    } cases[] = {
        {1, {false, true, false}, 1},
        {2, {false, false, true}, 2},
        {-1, {false, false, false}, -1},
        {7, {false, false, false}, -1},
    };
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.selected);
        // Resetting to 0 first leaves a bold title in place, so the cases for -1 and 7 show that a
        // bad index clears the bold and reports -1.
        bar_.setSelected(0);
        bar_.setSelected(expected.selected);
        EXPECT_EQ(boldTitles(), expected.bold);
        EXPECT_EQ(bar_.selectedIndex(), expected.reported);
    }
}

TEST_F(RegionBarTest, ClickReportsTheIndexAndLeavesTheSelectionToTheOwner) {
    bar_.show();
    bar_.setSelected(0);
    QSignalSpy clicked(&bar_, &RegionBar::itemClicked);
    QTest::mouseClick(bar_.titleButton(2), Qt::LeftButton);
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toInt(), 2);
    // The bar only reports the click, so the selection stays at 0 until its owner calls
    // setSelected.
    EXPECT_EQ(bar_.selectedIndex(), 0);
}

TEST_F(RegionBarTest, ClearRemovesEveryTitleAndTheSelection) {
    bar_.setSelected(1);
    bar_.clear();
    EXPECT_EQ(bar_.itemCount(), 0);
    EXPECT_EQ(bar_.selectedIndex(), -1);
    EXPECT_EQ(bar_.addItem(QStringLiteral("日本")), 0);
    // One button in the widget tree shows that clear removed the old buttons, not just their
    // count.
    EXPECT_EQ(bar_.findChildren<QPushButton*>().size(), 1);
}

TEST_F(RegionBarTest, TitlesAreThirtyPixelsHighAndScrollWhenTooMany) {
    bar_.show();
    // Layout and the scroll range change through queued events, so these are processed before
    // measuring.
    QApplication::processEvents();
    EXPECT_EQ(bar_.titleButton(0)->height(), RegionBar::titleHeight);
    EXPECT_EQ(bar_.verticalScrollBar()->maximum(), 0);

    // Twenty more titles make twenty-three, which overflow the bar and give the scroll bar a
    // range; index 22 is the last.
    for (int index = 0; index < 20; ++index)
        bar_.addItem(QStringLiteral("区域%1").arg(index));
    QApplication::processEvents();
    EXPECT_GT(bar_.verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(bar_.titleButton(22)->height(), RegionBar::titleHeight);
    EXPECT_LE(bar_.titleButton(0)->width(), bar_.viewport()->width());
}

} // namespace
} // namespace qovane
