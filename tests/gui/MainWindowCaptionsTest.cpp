/*
 * Checks the main window's captions in the design language and in each of the three language
 * modes. Each parameterised case shows a MainWindow. Unless the mode is the design one, it applies
 * the caption table for that mode, then lets the resulting layout requests run before measuring.
 * One test compares every main-window row of the caption table with what its control shows. The
 * others measure every visible label and button, every tree header section and the menu bar for
 * clipping.
 */
#include "adapters/linux/OpenCcConverter.h"
#include "core/i18n/CaptionTable.h"
#include "tests/support/QtPrinters.h"
#include "ui/common/CaptionApplier.h"
#include "ui/common/WidgetControlView.h"
#include "ui/main/MainWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace qovane {
namespace {

// Mode 0 keeps the captions the window was built with; SetUp applies no table for it.
constexpr int designCaptions = 0;

// Unnamed controls are described by class name, so a failure trace still identifies them.
QString describe(const QWidget* control) {
    return control->objectName().isEmpty() ? QString::fromLatin1(control->metaObject()->className())
                                           : control->objectName();
}

// What a caption row's control shows, read as the controller reads it.
QString shownCaption(MainWindow& window, const CaptionRow& row) {
    const QString control = QString::fromLatin1(row.control);
    // A negative column means the row names a control's own text. Otherwise it names a header
    // column of the tree with that object name.
    if (row.column < 0)
        return WidgetControlView(&window).text(control);
    auto* tree = window.findChild<QTreeWidget*>(control);
    // A missing tree gives a marker that cannot equal any expected caption, so the comparison
    // fails instead of dereferencing null.
    return tree ? tree->headerItem()->text(row.column) : QStringLiteral("<no tree>");
}

std::vector<const CaptionRow*> mainWindowRows() {
    std::vector<const CaptionRow*> rows;
    // qstrcmp compares the window names by content, not by pointer.
    for (const CaptionRow& row : captionTable())
        if (qstrcmp(row.window, captionWindow::main) == 0)
            rows.push_back(&row);
    return rows;
}

// Problems of one visible caption: cut horizontally, cut vertically, or sticking out of the
// control that holds it.
QStringList clippingOf(const QWidget* control) {
    QStringList problems;
    const QRect box = control->geometry();
    // Word-wrapped controls report height-for-width. For them, the minimum size hint's width is
    // the widest word that cannot break, and the wrapped height is what must fit.
    if (control->hasHeightForWidth()) {
        if (control->minimumSizeHint().width() > box.width())
            problems << QStringLiteral("a word is wider than %1 px").arg(box.width());
        if (control->heightForWidth(box.width()) > box.height())
            problems << QStringLiteral("wrapped text needs %1 px of %2")
                            .arg(control->heightForWidth(box.width()))
                            .arg(box.height());
    } else if (control->sizeHint().width() > box.width()) {
        problems << QStringLiteral("needs %1 px of %2").arg(control->sizeHint().width()).arg(box.width());
    }
    // Whatever the wrapping, one line of text in the control's font must fit the box height.
    if (control->fontMetrics().height() > box.height())
        problems << QStringLiteral("a line needs %1 px of %2").arg(control->fontMetrics().height()).arg(box.height());
    // geometry is in parent coordinates, so it is compared against the parent's own rect.
    if (!control->parentWidget()->rect().contains(box))
        problems << QStringLiteral("outside its parent");
    return problems;
}

class MainWindowCaptionsTest : public testing::TestWithParam<int> {
protected:
    void SetUp() override {
        // The window is shown before captions are applied, so the layout they trigger works on
        // real geometry.
        window_.show();
        if (GetParam() != designCaptions)
            applyCaptions(&window_, captionWindow::main, GetParam(), converter_);
        // Caption changes ask for a new layout; let it run before measuring.
        QApplication::processEvents();
    }

    OpenCcConverter converter_;
    MainWindow window_;
};

TEST_P(MainWindowCaptionsTest, EveryCaptionOfTheTableIsShown) {
    for (const CaptionRow* row : mainWindowRows()) {
        SCOPED_TRACE(row->control);
        // Rows with an empty control name have nothing to look up; their caption is still
        // compared.
        if (*row->control) {
            EXPECT_NE(window_.findChild<QObject*>(QString::fromLatin1(row->control)), nullptr);
        }
        const QString expected =
            GetParam() == designCaptions ? QString::fromUtf16(row->design) : captionText(*row, GetParam(), converter_);
        EXPECT_EQ(shownCaption(window_, *row), expected);
    }
}

TEST_P(MainWindowCaptionsTest, NoVisibleCaptionIsClipped) {
    for (QWidget* control : window_.findChildren<QWidget*>()) {
        const bool captioned = qobject_cast<QLabel*>(control) || qobject_cast<QAbstractButton*>(control);
        // isVisibleTo judges visibility relative to the window, so controls hidden by the design
        // are skipped.
        if (!captioned || !control->isVisibleTo(&window_))
            continue;
        SCOPED_TRACE(describe(control).toStdString() + " \"" + control->property("text").toString().toStdString() +
                     "\"");
        EXPECT_EQ(clippingOf(control), QStringList());
    }
}

TEST_P(MainWindowCaptionsTest, HeaderAndMenuBarCaptionsFit) {
    const QHeaderView* header = window_.lineTree()->header();
    for (int column = 0; column < header->count(); ++column) {
        SCOPED_TRACE(column);
        // A header section must be at least as wide as its caption needs.
        EXPECT_LE(header->sectionSizeHint(column), header->sectionSize(column));
    }
    EXPECT_LE(window_.menuBar()->sizeHint().width(), window_.width());
}

std::string languageName(const testing::TestParamInfo<int>& info) {
    // Indexed by parameter value, so the order must match the Values list: 0 to 3.
    const char* names[] = {"Design", "Simplified", "English", "Traditional"};
    return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Languages, MainWindowCaptionsTest, testing::Values(designCaptions, 1, 2, 3), languageName);

} // namespace
} // namespace qovane
