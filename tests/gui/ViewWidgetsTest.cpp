/*
 * Tests WrappingCheckBox, a check box whose caption wraps so its height depends on its width, and
 * InstantHints, which shows a widget's tooltip as soon as the pointer enters it. The fixture puts
 * a hinted line edit and an unhinted label in one window, installs InstantHints on that window and
 * sends synthetic enter events, so no real pointer is needed.
 */
#include "tests/support/QtPrinters.h"
#include "ui/common/InstantHints.h"
#include "ui/common/WrappingCheckBox.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace qovane {
namespace {

const QString longCaption = QStringLiteral("Automatically disable local networks when disconnected");

TEST(WrappingCheckBoxTest, NeedsMoreLinesOnlyWhenNarrowerThanItsCaption) {
    WrappingCheckBox box(longCaption);
    // The base QCheckBox size hint is the unwrapped one-line width; 10 spare pixels keep the
    // caption on one line and give the reference height.
    const int oneLine = box.heightForWidth(box.QCheckBox::sizeHint().width() + 10);
    EXPECT_GT(box.heightForWidth(200), oneLine);
    // At 200 pixels the caption must wrap onto at least two text lines.
    EXPECT_GE(box.heightForWidth(200), 2 * box.fontMetrics().height());
    // The minimum width must fall below 200 so a layout may narrow the box to where wrapping
    // starts.
    EXPECT_LT(box.minimumSizeHint().width(), 200);
}

TEST(WrappingCheckBoxTest, AClickOnTheSecondLineTogglesIt) {
    WrappingCheckBox box(longCaption);
    box.resize(200, box.heightForWidth(200));
    box.show();
    // The click lands 3 pixels above the bottom edge at x 150, on the wrapped second line, so the
    // whole wrapped caption must act as the toggle.
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(150, box.height() - 3));
    EXPECT_TRUE(box.isChecked());
}

class InstantHintsTest : public testing::Test {
protected:
    InstantHintsTest() {
        auto* layout = new QVBoxLayout(&window_);
        layout->addWidget(hinted_);
        layout->addWidget(plain_);
        hinted_->setToolTip(QStringLiteral("间隔时间不能小于30秒"));
        // Parented to window_, so the window owns and deletes it; the layout likewise reparents
        // both child widgets to window_.
        new InstantHints(&window_);
        window_.show();
    }

    void enter(QWidget* widget) {
        // Carries the point (2, 2) inside the widget in widget, window and screen coordinates, as
        // a real enter event would.
        QEnterEvent event(QPointF(2, 2), widget->mapTo(&window_, QPointF(2, 2)), widget->mapToGlobal(QPointF(2, 2)));
        QApplication::sendEvent(widget, &event);
    }

    QWidget window_;
    // Created unparented; window_ owns them once the constructor's layout adds them.
    QLineEdit* hinted_ = new QLineEdit;
    QLabel* plain_ = new QLabel(QStringLiteral("none"));
};

TEST_F(InstantHintsTest, EnteringAHintedControlShowsItsHintAtOnce) {
    // Hidden before and after, so a tooltip left by another test cannot satisfy the check or leak
    // into the next one.
    QToolTip::hideText();
    enter(hinted_);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), hinted_->toolTip());
    QToolTip::hideText();
}

TEST_F(InstantHintsTest, ControlsWithoutAHintShowTheirContainersOrNothing) {
    // effectiveHint returns a control's own tooltip and otherwise falls back to its container's,
    // empty when neither has one.
    EXPECT_EQ(effectiveHint(hinted_), hinted_->toolTip());
    EXPECT_EQ(effectiveHint(plain_), QString());
    window_.setToolTip(QStringLiteral("whole window"));
    EXPECT_EQ(effectiveHint(plain_), QStringLiteral("whole window"));

    QToolTip::hideText();
    enter(plain_);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("whole window"));
    QToolTip::hideText();
}

} // namespace
} // namespace qovane
