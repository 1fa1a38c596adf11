/*
 * Shows the service's notice page in a small window of its own that has no parent. The title is
 * translated once, at construction. The page loads on the first non-spontaneous show, after the
 * window has appeared. Links clicked in the page go to the opener set from outside.
 */
#include "ui/signin/NoticeBoard.h"

#include "core/i18n/Localizer.h"
#include "ui/common/WebPane.h"

#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace qovane {

NoticeBoard::NoticeBoard(const Localizer& localizer, QString url, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      url_(std::move(url)), page_(new WebPane(this)) {
    setObjectName(QStringLiteral("TForm5"));
    setWindowTitle(localizer.text(QStringLiteral("公告栏"), QStringLiteral("Notice board")));
    page_->setObjectName(QStringLiteral("WebBrowser1"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page_);
    // The board has the same height as the sign-in window, 323 px, so it lines up beside it.
    setFixedSize(211, 323);
}

void NoticeBoard::setExternalOpener(std::function<void(const QString&)> opener) {
    page_->openExternal = std::move(opener);
}

void NoticeBoard::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Loading waits for the page; the board finishes appearing first.
    if (!event->spontaneous() && !url_.isEmpty())
        QTimer::singleShot(0, page_, [this] { page_->navigate(url_); });
}

} // namespace qovane
