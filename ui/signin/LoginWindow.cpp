/*
 * Builds the sign-in window and reports user actions as signals, without acting on them. The
 * constructor lays out an absolutely placed web banner, a grid of fields and buttons, a command
 * row and a status strip, then centres the fixed-size window. An event filter turns Return in
 * either edit into loginRequested and turns a double click on the language list into
 * languageDoubleClicked. A one-second timer waits until the window is visible, then opens a
 * parentless notice board just to the right of it. moveEvent keeps the board docked there, and the
 * window deletes it on a successful close or on destruction.
 */
#include "ui/signin/LoginWindow.h"

#include "ui/common/WebPane.h"
#include "ui/signin/NoticeBoard.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <type_traits>

namespace qovane {
namespace {

// Fixed client size of the window. The banner and the notice-board offset below are measured
// against it.
constexpr int clientWidth = 349;
constexpr int clientHeight = 323;
constexpr int bannerWidth = 352;
constexpr int bannerHeight = 80;
// The board's left edge is placed 355 px right of the window's position. With the window 349 px
// wide, that leaves a gap of about 6 px.
constexpr int noticeBoardOffset = 355;
// Polling period, in milliseconds, for the window becoming visible.
constexpr int noticeTimerInterval = 1000;

template <typename Widget> Widget* named(QWidget* parent, const char* name, const QString& text = {}) {
    auto* widget = new Widget(parent);
    widget->setObjectName(QString::fromLatin1(name));
    // Only widgets other than edits and lists get the text, so the text argument is ignored for
    // those two types.
    if constexpr (!std::is_same_v<Widget, QLineEdit> && !std::is_same_v<Widget, QComboBox>)
        widget->setText(text);
    return widget;
}

void makeBold(QWidget* widget) {
    QFont bold;
    bold.setBold(true);
    widget->setFont(bold);
}

void makeRed(QWidget* widget) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, Qt::red);
    widget->setPalette(palette);
}

// Both the main Return key and the keypad Enter key count.
bool isReturnKey(QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

LoginWindow::LoginWindow(const int& languageMode, const TraditionalConverter& converter, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      localizer_(languageMode, converter) {
    setObjectName(QStringLiteral("Tfrmlogin"));
    setWindowTitle(QGuiApplication::applicationDisplayName());
    QFont font = this->font();
    // The first family is tried first, and the second is the fallback where the first is not
    // installed.
    font.setFamilies({QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei")});
    setFont(font);
    buildControls();
    setFixedSize(clientWidth, clientHeight);
    // 349 / 2 and 323 / 2 truncate to 174 and 161, so the window's top-left corner sits that far
    // up and left of the centre of the available area.
    const QRect area = screen()->availableGeometry();
    move(area.center() - QPoint(clientWidth / 2, clientHeight / 2));

    noticeTimer_ = new QTimer(this);
    noticeTimer_->setObjectName(QStringLiteral("Timer1"));
    connect(noticeTimer_, &QTimer::timeout, this, &LoginWindow::openNoticeBoardOnceShown);
    // The timer keeps firing until openNoticeBoardOnceShown finds the window visible and stops it.
    noticeTimer_->start(noticeTimerInterval);
}

LoginWindow::~LoginWindow() {
    // The board has no parent, so nothing else deletes it. The QPointer reads null if the board
    // was already destroyed, and then this delete does nothing.
    delete noticeBoard_;
}

void LoginWindow::buildControls() {
    banner_ = new WebPane(this);
    banner_->setObjectName(QStringLiteral("wb1"));
    // The banner never takes focus, so Tab moves only between the sign-in controls.
    banner_->setFocusPolicy(Qt::NoFocus);
    // Wider than the window by design; the window clips the overhang.
    banner_->setGeometry(0, 0, bannerWidth, bannerHeight);

    auto* content = new QVBoxLayout;
    content->setContentsMargins(8, 4, 8, 6);
    content->setSpacing(6);
    content->addWidget(buildFields());
    content->addWidget(buildCommands());

    auto* outer = new QVBoxLayout(this);
    // The banner is outside the layout, so the top margin of bannerHeight keeps the laid-out
    // controls below it.
    outer->setContentsMargins(0, bannerHeight, 0, 0);
    outer->setSpacing(0);
    outer->addLayout(content);
    // The strip gets stretch 1, so it absorbs all the height the fields and commands leave.
    outer->addWidget(buildStatusStrip(), 1);
    // The user-name edit starts with the focus.
    user_->setFocus();
}

QWidget* LoginWindow::buildFields() {
    auto* group = new QGroupBox(QStringLiteral("登陆"), this);
    group->setObjectName(QStringLiteral("sGroupBox1"));
    user_ = named<QLineEdit>(group, "edt_user");
    password_ = named<QLineEdit>(group, "edt_pass");
    password_->setEchoMode(QLineEdit::Password);
    language_ = named<QComboBox>(group, "lang");
    language_->addItems({QStringLiteral("简体中文"), QStringLiteral("English"), QStringLiteral("繁体中文")});
    language_->setCurrentIndex(0);
    auto* registration = named<QPushButton>(group, "sButton1", QStringLiteral("帐户注册"));
    auto* topUp = named<QPushButton>(group, "sButton2", QStringLiteral("帐户充值"));
    auto* website = named<QPushButton>(group, "sButton3", QStringLiteral("最新官网"));
    auto* chat = named<QPushButton>(group, "sButton4", QStringLiteral("客服QQ"));
    auto* remember = named<QCheckBox>(group, "chkpass", QStringLiteral("记住密码"));
    auto* redial = named<QCheckBox>(group, "chkstatus", QStringLiteral("断线重拨"));
    // The website button and the redial box share cell 3,2, and both start hidden.
    website->setVisible(false);
    redial->setVisible(false);
    for (QPushButton* button : {registration, topUp, website, chat})
        button->setAutoDefault(false);

    auto* grid = new QGridLayout(group);
    grid->setContentsMargins(10, 6, 10, 8);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(6);
    grid->addWidget(named<QLabel>(group, "sLabel1", QStringLiteral("用户名:")), 0, 0);
    grid->addWidget(user_, 0, 1);
    grid->addWidget(registration, 0, 2);
    grid->addWidget(named<QLabel>(group, "sLabel2", QStringLiteral("密  码:")), 1, 0);
    grid->addWidget(password_, 1, 1);
    grid->addWidget(topUp, 1, 2);
    grid->addWidget(named<QLabel>(group, "sLabel3", QStringLiteral("语  言:")), 2, 0);
    grid->addWidget(language_, 2, 1);
    grid->addWidget(chat, 2, 2);
    grid->addWidget(remember, 3, 1);
    grid->addWidget(redial, 3, 2);
    grid->addWidget(website, 3, 2);
    grid->setColumnStretch(1, 1);

    // Both edits are filtered so that Return in either one asks for login.
    for (QLineEdit* edit : {user_, password_})
        edit->installEventFilter(this);
    language_->installEventFilter(this);
    // The popup list's viewport gets its own filter, because clicks in the open list go there
    // rather than to the combo box.
    language_->view()->viewport()->installEventFilter(this);
    // activated fires only on a user choice, so setting the index from code does not emit
    // languageChosen.
    connect(language_, &QComboBox::activated, this, &LoginWindow::languageChosen);
    connect(registration, &QPushButton::clicked, this, &LoginWindow::registrationRequested);
    connect(topUp, &QPushButton::clicked, this, &LoginWindow::topUpRequested);
    connect(chat, &QPushButton::clicked, this, &LoginWindow::chatRequested);
    return group;
}

QWidget* LoginWindow::buildCommands() {
    auto* row = new QWidget(this);
    auto* login = named<QPushButton>(row, "btn_login", QStringLiteral("登  陆"));
    auto* exit = named<QPushButton>(row, "btn_exit", QStringLiteral("关  闭"));
    // Login is the only default button, so Enter elsewhere in the window triggers it.
    login->setDefault(true);
    exit->setAutoDefault(false);
    for (QPushButton* button : {login, exit}) {
        makeBold(button);
        button->setMinimumSize(96, 28);
    }
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch();
    layout->addWidget(login);
    layout->addSpacing(24);
    layout->addWidget(exit);
    layout->addStretch();
    connect(login, &QPushButton::clicked, this, &LoginWindow::loginRequested);
    // Close rejects the dialog, which leaves the notice board in place until the window is
    // destroyed.
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    return row;
}

// The strip takes the height the fields leave, three lines' worth, so the longest progress and
// refusal texts wrap instead of being cut.
QWidget* LoginWindow::buildStatusStrip() {
    auto* strip = new QFrame(this);
    strip->setObjectName(QStringLiteral("statusStrip"));
    strip->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // The status label is reached by this name from NamedLoginView; it has no member.
    auto* status = named<QLabel>(strip, "Label3");
    status->setWordWrap(true);
    status->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    makeRed(status);
    auto* layout = new QHBoxLayout(strip);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->addWidget(status);
    return strip;
}

void LoginWindow::setBannerUrl(const QString& url) {
    bannerUrl_ = url;
    // If the window is hidden, the address is only stored, and showEvent loads it when the window
    // next appears.
    if (isVisible())
        banner_->navigate(url);
}

void LoginWindow::setNoticeBoardUrl(const QString& url) {
    noticeBoardUrl_ = url;
}

void LoginWindow::setExternalOpener(std::function<void(const QString&)> opener) {
    externalOpener_ = std::move(opener);
    // The opener is also stored, so that a notice board opened later receives it.
    banner_->openExternal = externalOpener_;
    if (noticeBoard_)
        noticeBoard_->setExternalOpener(externalOpener_);
}

void LoginWindow::done(int result) {
    // A successful sign-in removes the board at once. Other results leave it until the destructor
    // runs.
    if (result == QDialog::Accepted)
        delete noticeBoard_;
    QDialog::done(result);
}

void LoginWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Loading waits for the page; the window finishes appearing first.
    if (!event->spontaneous() && !bannerUrl_.isEmpty())
        QTimer::singleShot(0, banner_, [this] { banner_->navigate(bannerUrl_); });
}

void LoginWindow::moveEvent(QMoveEvent* event) {
    QDialog::moveEvent(event);
    // Keeps the board docked to the window while the window is dragged.
    if (noticeBoard_)
        placeNoticeBoard();
}

bool LoginWindow::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == user_ || watched == password_) && isReturnKey(event)) {
        Q_EMIT loginRequested();
        // The key is consumed here, so neither the edit nor the default login button acts on it a
        // second time.
        return true;
    }
    if (watched == language_ || watched == language_->view()->viewport())
        return filterLanguageClicks(event);
    return QDialog::eventFilter(watched, event);
}

// A double click that lands in the open list must not also pick the entry under the pointer,
// which would undo the switch the double click asked for; the closed list ignores the release.
bool LoginWindow::filterLanguageClicks(QEvent* event) {
    // Events other than double clicks pass through to the combo box and its list unchanged.
    if (event->type() != QEvent::MouseButtonDblClick)
        return false;
    language_->hidePopup();
    Q_EMIT languageDoubleClicked();
    return true;
}

void LoginWindow::openNoticeBoardOnceShown() {
    // While the window is hidden, the timer keeps running and the next tick tries again.
    if (!isVisible())
        return;
    // Stopping the timer first makes this open the board only once.
    noticeTimer_->stop();
    noticeBoard_ = new NoticeBoard(localizer_, noticeBoardUrl_);
    noticeBoard_->setExternalOpener(externalOpener_);
    placeNoticeBoard();
    noticeBoard_->show();
    // Showing the board would leave it in front; this brings the sign-in window back on top with
    // the focus.
    raise();
    activateWindow();
}

void LoginWindow::placeNoticeBoard() {
    noticeBoard_->move(pos() + QPoint(noticeBoardOffset, 0));
}

} // namespace qovane
