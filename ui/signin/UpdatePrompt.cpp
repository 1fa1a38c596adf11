/*
 * Builds the modal prompt that offers a new version, with a red message and Download and Later
 * buttons. Download accepts the dialog and Later rejects it. The texts are set at construction and
 * again each time the prompt goes from hidden to shown, so a language change in between takes
 * effect. The height then grows just enough for the message to wrap, and the prompt is centred on
 * its screen.
 */
#include "ui/signin/UpdatePrompt.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace qovane {
namespace {

constexpr int clientWidth = 379;
constexpr int clientHeight = 94;

QFont messageFont() {
    QFont font;
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("SimSun"),
                      QStringLiteral("WenQuanYi Micro Hei")});
    // A fixed pixel size keeps the message at the same size whatever the screen's resolution.
    font.setPixelSize(12);
    return font;
}

} // namespace

UpdatePrompt::UpdatePrompt(const int& languageMode, const TraditionalConverter& converter, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      localizer_(languageMode, converter) {
    setObjectName(QStringLiteral("TForm6"));
    QFont font = this->font();
    font.setFamilies({QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei")});
    setFont(font);
    buildControls();
    applyTexts();
    // This fixes the designed size for now; fitMessage adjusts it when the prompt is shown.
    setFixedSize(clientWidth, clientHeight);
}

void UpdatePrompt::buildControls() {
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("sLabel1"));
    message_->setWordWrap(true);
    message_->setFont(messageFont());
    message_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette palette = message_->palette();
    palette.setColor(QPalette::WindowText, Qt::red);
    message_->setPalette(palette);

    download_ = new QPushButton(this);
    download_->setObjectName(QStringLiteral("sButton1"));
    later_ = new QPushButton(this);
    later_->setObjectName(QStringLiteral("sButton2"));
    connect(download_, &QPushButton::clicked, this, &QDialog::accept);
    connect(later_, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(download_);
    buttons->addSpacing(24);
    buttons->addWidget(later_);
    buttons->addStretch();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(6);
    // The message has stretch 1, so it takes all the height above the buttons.
    column->addWidget(message_, 1);
    column->addLayout(buttons);
}

void UpdatePrompt::applyTexts() {
    setWindowTitle(localizer_.text(QStringLiteral("软件更新"), QStringLiteral("Update")));
    message_->setText(localizer_.text(
        QStringLiteral("已经有新版，请立即下载更新，否则可能无法使用"),
        QStringLiteral("There have been updated version, the old version may not be available, we strongly "
                       "recommend that you download the latest version")));
    download_->setText(localizer_.text(QStringLiteral("立即下载"), QStringLiteral("Download")));
    later_->setText(localizer_.text(QStringLiteral("下次再说"), QStringLiteral("Cancel")));
}

// The width is the designed one; only a message that cannot wrap into the designed height
// makes the window taller, by just what it needs.
void UpdatePrompt::fitMessage() {
    // The result is the full layout height at the designed width, including the wrapped message
    // and the margins. For example, if that comes to 120, the prompt becomes 379 by 120; if it
    // comes to 80, the prompt stays 379 by 94.
    const int needed = layout()->totalHeightForWidth(clientWidth);
    setFixedSize(clientWidth, qMax(clientHeight, needed));
}

void UpdatePrompt::setVisible(bool visible) {
    // This runs only on the change from hidden to shown, so a repeated show call neither relabels
    // nor moves the prompt.
    if (visible && !isVisible()) {
        applyTexts();
        fitMessage();
        const QRect area = screen()->availableGeometry();
        // The prompt is centred with the size fitMessage just set, not the designed one.
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    QDialog::setVisible(visible);
}

} // namespace qovane
