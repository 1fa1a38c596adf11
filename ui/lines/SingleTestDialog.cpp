/*
 * Lays out the single test dialog at fixed geometry and forwards its two events to the optional
 * retry and closed callbacks. Each added line is appended to the list, which scrolls to the newest
 * one.
 */
#include "ui/lines/SingleTestDialog.h"

#include <QListWidget>
#include <QPushButton>

namespace qovane {
namespace {

constexpr int margin = 8;
constexpr int listWidth = 245;
constexpr int listHeight = 161;
constexpr int buttonWidth = 75;
constexpr int buttonHeight = 25;

} // namespace

SingleTestDialog::SingleTestDialog(QWidget* mainWindow)
    : QDialog(mainWindow), mainWindow_(mainWindow), list_(new QListWidget(this)),
      retryButton_(new QPushButton(QStringLiteral("重新测试"), this)) {
    setObjectName(QStringLiteral("TForm1"));
    setWindowTitle(QStringLiteral("速度测试"));
    list_->setObjectName(QStringLiteral("ListBox1"));
    list_->setGeometry(margin, margin, listWidth, listHeight);
    retryButton_->setObjectName(QStringLiteral("Button1"));
    // Centred under the list: x = 8 + (245 - 75) / 2 = 93, one margin below it.
    retryButton_->setGeometry(margin + (listWidth - buttonWidth) / 2, 2 * margin + listHeight, buttonWidth,
                              buttonHeight);
    // With margin 8 this is 261 x 210: the list plus two margins wide, and the list, the button
    // and three margins high.
    setFixedSize(listWidth + 2 * margin, listHeight + buttonHeight + 3 * margin);
    // If no callback is set, the click does nothing.
    connect(retryButton_, &QPushButton::clicked, this, [this] {
        if (retry)
            retry();
    });
    connect(this, &QDialog::finished, this, [this] {
        if (closed)
            closed();
    });
}

void SingleTestDialog::setTexts(const QString& caption, const QString& retryButton) {
    setWindowTitle(caption);
    retryButton_->setText(retryButton);
}

void SingleTestDialog::clearLines() {
    list_->clear();
}

void SingleTestDialog::addLine(const QString& line) {
    list_->addItem(line);
    list_->scrollToBottom();
}

void SingleTestDialog::showBesideMainWindow(int right, int down) {
    // The offset is counted from the main window's frame position.
    move(mainWindow_->pos() + QPoint(right, down));
    show();
    raise();
    activateWindow();
}

} // namespace qovane
