/*
 * Draws a check box whose caption wraps onto more lines. The style paints the indicator with the
 * caption removed, and the caption is drawn word-wrapped into a rectangle that starts where the
 * style would put a one-line caption. heightForWidth and minimumSizeHint measure that same
 * rectangle with the same flags, so the size the layout grants matches the text that is painted.
 */
#include "ui/common/WrappingCheckBox.h"

#include <QFontMetrics>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>

namespace qovane {
namespace {

// Measuring and painting both use these flags, so lines break at the same places in both; the
// mnemonic flag hides the ampersand and underlines the letter after it.
constexpr int captionFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;

} // namespace

WrappingCheckBox::WrappingCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {
    QSizePolicy policy = sizePolicy();
    // Layouts ask heightForWidth only when the size policy carries this flag.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int WrappingCheckBox::captionIndent() const {
    QStyleOptionButton option;
    initStyleOption(&option);
    // Where the style starts a one-line caption, so wrapped and plain boxes line up.
    return style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this).left() - option.rect.left();
}

QRect WrappingCheckBox::captionRect(int width) const {
    const int indent = captionIndent();
    // The height is left unbounded so boundingRect counts every wrapped line, and 2 px stay free
    // at the right. The width never drops below 1: width 10 with indent 20 still gives a rectangle
    // 1 px wide.
    return QRect(indent, 0, std::max(1, width - indent - 2), QWIDGETSIZE_MAX);
}

int WrappingCheckBox::heightForWidth(int width) const {
    QStyleOptionButton option;
    initStyleOption(&option);
    const int indicator = style()->pixelMetric(QStyle::PM_IndicatorHeight, &option, this);
    const QRect wrapped = fontMetrics().boundingRect(captionRect(width), captionFlags, text());
    // At least the indicator plus 2 px, so a short one-line caption never clips the box.
    return std::max(wrapped.height(), indicator + 2);
}

QSize WrappingCheckBox::minimumSizeHint() const {
    // Narrower than the longest word the caption could only be cut.
    int longestWord = 0;
    // Splits only at spaces, where word wrap may break; a caption without spaces counts as one
    // word.
    for (const QString& word : text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
        longestWord = std::max(longestWord, fontMetrics().horizontalAdvance(word));
    // Same indent and 2 px margin as captionRect, so the longest word just fits on one line.
    const int width = captionIndent() + longestWord + 2;
    return {width, heightForWidth(width)};
}

void WrappingCheckBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    option.text.clear();
    // With its caption taken out the style draws the indicator alone, in its usual place.
    QStyleOptionButton indicator = option;
    indicator.rect = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
    painter.drawPrimitive(QStyle::PE_IndicatorCheckBox, indicator);
    // The unbounded caption rectangle is cut to the widget, which gives the area actually drawn.
    const QRect text = captionRect(width()).intersected(rect());
    painter.drawItemText(text, captionFlags, option.palette, isEnabled(), caption, QPalette::WindowText);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        // The focus frame hugs the wrapped text and is widened by 1 px on each side.
        focus.rect = fontMetrics().boundingRect(text, captionFlags, caption).adjusted(-1, 0, 1, 0);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

// The whole widget takes clicks, wrapped lines included.
bool WrappingCheckBox::hitButton(const QPoint& pos) const {
    return rect().contains(pos);
}

} // namespace qovane
