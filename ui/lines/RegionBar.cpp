#include "ui/lines/RegionBar.h"

#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace qovane {

RegionBar::RegionBar(QWidget* parent) : QScrollArea(parent), column_(new QWidget), layout_(new QVBoxLayout(column_)) {
    setObjectName(QStringLiteral("sb"));
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    verticalScrollBar()->setTracking(true);
    verticalScrollBar()->setSingleStep(titleHeight);
    // The column must keep the height of all its titles, or the scroll area squeezes them
    // into the visible height instead of scrolling.
    layout_->setSizeConstraint(QLayout::SetMinimumSize);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    layout_->addStretch(1);
    setWidget(column_);
}

void RegionBar::clear() {
    for (QPushButton* title : titles_)
        delete title;
    titles_.clear();
    selected_ = -1;
    verticalScrollBar()->setValue(0);
}

int RegionBar::addItem(const QString& caption) {
    const int index = itemCount();
    auto* title = new QPushButton(caption, column_);
    title->setFixedHeight(titleHeight);
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // The bar hands the click to its owner; a title never keeps the focus frame for itself.
    title->setFocusPolicy(Qt::NoFocus);
    connect(title, &QPushButton::clicked, this, [this, index] { Q_EMIT itemClicked(index); });
    // Titles go above the trailing stretch, which keeps a short list at the top.
    layout_->insertWidget(index, title);
    titles_.push_back(title);
    return index;
}

void RegionBar::setSelected(int index) {
    selected_ = index >= 0 && index < itemCount() ? index : -1;
    for (int i = 0; i < itemCount(); ++i)
        setBold(titles_[std::size_t(i)], i == selected_);
}

QString RegionBar::caption(int index) const {
    const QPushButton* title = titleButton(index);
    return title ? title->text() : QString();
}

QPushButton* RegionBar::titleButton(int index) const {
    return index >= 0 && index < itemCount() ? titles_[std::size_t(index)] : nullptr;
}

void RegionBar::setBold(QPushButton* title, bool bold) {
    QFont font = title->font();
    font.setBold(bold);
    title->setFont(font);
}

} // namespace qovane
