/*
 * Checks the sign-in dialog's captions, fixed frame, signals, status wrapping and notice board.
 * The fixture builds a LoginWindow from a shared language mode and a converter that lives for the
 * whole run. It wraps the window in a WidgetControlView, which reads controls by object name, and
 * in a QtLoginWindowActions, which relabels and closes it. The DesignTitle base runs first, so the
 * window is made under the design application title. The parameterised suite repeats relabelling
 * for language modes 1 to 3. It compares every login row of the caption table with the control
 * text, and checks that captions still fit after the switch.
 */
#include "ui/signin/LoginWindow.h"

#include "adapters/linux/OpenCcConverter.h"
#include "core/i18n/CaptionTable.h"
#include "tests/support/QtPrinters.h"
#include "ui/common/WidgetControlView.h"
#include "ui/signin/NoticeBoard.h"
#include "ui/signin/QtLoginWindowActions.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace qovane {
namespace {

// A function-local static, so one converter is built on first use and shared by every window and
// action object in the run.
const TraditionalConverter& converter() {
    static const OpenCcConverter instance;
    return instance;
}

// The window takes its caption from the application title when it is made.
struct DesignTitle {
    DesignTitle() { QGuiApplication::setApplicationDisplayName(QStringLiteral("Qovane v6.10.3.2")); }
};

// DesignTitle is a base class, and bases are constructed before members, so the display name is
// already set when the window member is created.
class LoginWindowTest : public testing::Test, private DesignTitle {
protected:
    // A missing child is reported as a non-fatal failure that names the control; the caller then
    // gets nullptr.
    template <typename Widget = QWidget> Widget* control(const char* name) {
        auto* widget = window->findChild<Widget*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // Layouts recompute only when their posted requests run.
    void settle() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // Activating the top-level layout after the flush makes it apply geometry now, so sizes
        // read right after this call are final.
        window->layout()->activate();
    }

    // Word-wrapped labels are checked with their longest texts instead. Controls must also keep
    // the height they ask for, or the layout has squeezed them into each other.
    void expectCaptionsFit() {
        for (QWidget* widget : window->findChildren<QWidget*>()) {
            // Hidden widgets are skipped; only what is shown must fit.
            if (!widget->isVisible())
                continue;
            auto* label = qobject_cast<QLabel*>(widget);
            if (label && label->wordWrap())
                continue;
            const std::string name = widget->objectName().toStdString();
            // Labels and buttons must fit both the width and the height of their caption. Line
            // edits and combo boxes are checked for height only.
            const bool captioned = label || qobject_cast<QAbstractButton*>(widget);
            if (captioned) {
                EXPECT_LE(widget->sizeHint().width(), widget->width()) << name;
            }
            if (captioned || qobject_cast<QLineEdit*>(widget) || qobject_cast<QComboBox*>(widget)) {
                EXPECT_LE(widget->sizeHint().height(), widget->height()) << name;
            }
            // Direct children must lie wholly inside the window. wb1 is exempt because its
            // designed 352 px width is wider than the fixed 349 px window.
            if (widget->parentWidget() == window.get() && widget->objectName() != QLatin1String("wb1")) {
                EXPECT_TRUE(window->rect().contains(widget->geometry())) << name;
            }
        }
        auto* group = control<QGroupBox>("sGroupBox1");
        // The group box is neither a label nor a button, so its title is measured with its own
        // font, and 20 px must remain spare.
        EXPECT_LT(group->fontMetrics().horizontalAdvance(group->title()) + 20, group->width());
    }

    // Runs the notice board's timer at once and waits for the board; the wait's limit, far above
    // a zero-delay timer's time, only stops a hang.
    static void openNoticeBoardSoon(LoginWindow& shown) {
        // Restarting Timer1 at 0 ms makes the board's opening step due immediately instead of
        // after the designed 1000 ms.
        shown.findChild<QTimer*>(QStringLiteral("Timer1"))->start(0);
        EXPECT_TRUE(noticeBoardOpens(shown));
    }
    static bool noticeBoardOpens(LoginWindow& shown) {
        // qWaitFor keeps processing events until the board exists or 10000 ms pass, and returns
        // whether the board appeared.
        return QTest::qWaitFor([&] { return shown.noticeBoard() != nullptr; }, 10000);
    }

    // Declared before window and actions because both take it at construction. A test can change
    // it afterwards, as the notice board case does.
    int languageMode = 0;
    std::unique_ptr<LoginWindow> window = std::make_unique<LoginWindow>(languageMode, converter());
    WidgetControlView view{window.get()};
    // These actions get no main window. The language test builds its own actions with one, to
    // check main-window relabelling.
    QtLoginWindowActions actions{window.get(), nullptr, languageMode, converter()};
};

TEST_F(LoginWindowTest, ShowsTheDesignCaptionsBeforeAnyLanguageSwitch) {
    // An empty control name addresses the window itself, whose text is its title.
    const std::pair<const char*, const char*> captions[] = {
        {"", "Qovane v6.10.3.2"}, {"sGroupBox1", "登陆"},    {"sLabel1", "用户名:"},  {"sLabel2", "密  码:"},
        {"sLabel3", "语  言:"},   {"lang", "简体中文"},      {"chkpass", "记住密码"}, {"sButton1", "帐户注册"},
        {"sButton2", "帐户充值"}, {"sButton3", "最新官网"},  {"sButton4", "客服QQ"},  {"btn_login", "登  陆"},
        {"btn_exit", "关  闭"},   {"chkstatus", "断线重拨"}, {"Label3", ""},          {"edt_user", ""},
        {"edt_pass", ""},
    };
    for (const auto& [name, caption] : captions)
        EXPECT_EQ(view.text(QString::fromLatin1(name)), QString::fromUtf8(caption)) << name;

    const QStringList languages{QStringLiteral("简体中文"), QStringLiteral("English"), QStringLiteral("繁体中文")};
    auto* lang = control<QComboBox>("lang");
    for (int index = 0; index < languages.size(); ++index)
        EXPECT_EQ(lang->itemText(index), languages[index]);
    EXPECT_EQ(lang->count(), 3);
    // The password field must mask its input.
    EXPECT_EQ(control<QLineEdit>("edt_pass")->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(view.isChecked(QStringLiteral("chkstatus")));
}

TEST_F(LoginWindowTest, HasTheDesignedFrameAndEmphasis) {
    EXPECT_EQ(window->objectName(), QStringLiteral("Tfrmlogin"));
    // Equal minimum and maximum sizes fix the dialog at 349 by 323.
    EXPECT_EQ(window->minimumSize(), QSize(349, 323));
    EXPECT_EQ(window->maximumSize(), QSize(349, 323));
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
    EXPECT_FALSE(flags &
                 (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint));
    // The banner is deliberately 3 px wider than the window, which is why the fit check exempts
    // it.
    EXPECT_EQ(control("wb1")->geometry(), QRect(0, 0, 352, 80));
    EXPECT_TRUE(control<QPushButton>("btn_login")->isDefault());
    for (const char* name : {"btn_login", "btn_exit"})
        EXPECT_TRUE(control(name)->font().bold()) << name;
    EXPECT_EQ(control("Label3")->palette().color(QPalette::WindowText), QColor(Qt::red));
}

// The expected title, login button, user label and status text for one language mode.
struct LanguageCase {
    int mode;
    const char* title;
    const char* loginButton;
    const char* userLabel;
    const char* status;
};

// Google Test uses this overload to print a failing parameter, naming it by mode instead of
// dumping its bytes.
void PrintTo(const LanguageCase& c, std::ostream* out) {
    *out << "language mode " << c.mode;
}

class LoginWindowLanguageTest : public LoginWindowTest, public testing::WithParamInterface<LanguageCase> {};

TEST_P(LoginWindowLanguageTest, RelabelWritesTheCaptionTableAndSelectsNothing) {
    const LanguageCase& c = GetParam();
    QWidget mainWindow;
    // The login window also has a control named sLabel3. This label under mainWindow lets the test
    // check that the main window gets its own Tfrmmain row.
    auto* mainLineLabel = new QLabel(QStringLiteral("线路："), &mainWindow);
    mainLineLabel->setObjectName(QStringLiteral("sLabel3"));
    QtLoginWindowActions withMain{window.get(), &mainWindow, languageMode, converter()};
    // The combo is set to index 2 before relabelling, so the final check shows relabel leaves the
    // user's language selection unchanged.
    view.setCurrentIndex(QStringLiteral("lang"), 2);

    withMain.relabel(c.mode);

    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QString::fromUtf8(c.title));
    EXPECT_EQ(view.text(QString()), QString::fromUtf8(c.title));
    EXPECT_EQ(view.text(QStringLiteral("btn_login")), QString::fromUtf8(c.loginButton));
    EXPECT_EQ(view.text(QStringLiteral("sLabel1")), QString::fromUtf8(c.userLabel));
    EXPECT_EQ(view.text(QStringLiteral("Label3")), QString::fromUtf8(c.status));
    EXPECT_EQ(mainWindow.windowTitle(), QString::fromUtf8(c.title));
    EXPECT_EQ(mainLineLabel->text(), captionText(*findCaption("Tfrmmain", "sLabel3"), c.mode, converter()));
    // Beyond the four sample captions, every login-window row of the caption table must be shown
    // exactly as captionText renders it for this mode.
    for (const CaptionRow& row : captionTable()) {
        if (QLatin1String(row.window) == QLatin1String(captionWindow::login)) {
            EXPECT_EQ(view.text(QString::fromLatin1(row.control)), captionText(row, c.mode, converter()))
                << row.control;
        }
    }
    EXPECT_EQ(view.currentIndex(QStringLiteral("lang")), 2);
}

TEST_P(LoginWindowLanguageTest, EveryCaptionFitsItsControl) {
    // The window must be shown, because expectCaptionsFit skips widgets that are not visible.
    window->show();
    settle();
    expectCaptionsFit();
    // Captions must fit under the design texts and again after switching to the parameter's
    // language.
    actions.relabel(GetParam().mode);
    settle();
    expectCaptionsFit();
}

// The name generator turns modes 1, 2 and 3 into test names mode1, mode2 and mode3. In mode 3 the
// status is the bare title, while modes 1 and 2 prefix a welcome.
INSTANTIATE_TEST_SUITE_P(
    Languages, LoginWindowLanguageTest,
    testing::Values(LanguageCase{1, "Qovane v6.10.3.2", "登  录", "用户名:", "欢迎使用Qovane v6.10.3.2"},
                    LanguageCase{2, "QV ADSL Client v6.10.3.2", "Login",
                                 "UserName:", "Welcome to use QV ADSL Client v6.10.3.2"},
                    LanguageCase{3, "Qovane v6.10.3.2", "登  錄", "用戶名:", "Qovane v6.10.3.2"}),
    [](const testing::TestParamInfo<LanguageCase>& info) { return "mode" + std::to_string(info.param.mode); });

TEST_F(LoginWindowTest, LongStatusTextsWrapInsideTheStrip) {
    window->show();
    settle();
    auto* status = control<QLabel>("Label3");
    const char* texts[] = {
        "请稍候，正在向主节点获取连接信息......",
        "Connecting to server, please wait......",
        "此帐户免费测试时间已经用完，请注册正式帐户",
        "This account free test time has run out, please register normal account",
        "network quality is poor, please try connecting again or try again later",
        "There have been updated version, the old version may not be available, we strongly recommend that you "
        "download the latest version",
    };
    for (const char* text : texts) {
        status->setText(QString::fromUtf8(text));
        // heightForWidth at the label's current width gives the wrapped height. It must not exceed
        // the label's height, so even the longest English and Chinese messages fit the strip.
        EXPECT_LE(status->heightForWidth(status->width()), status->height()) << text;
    }
}

TEST_F(LoginWindowTest, EnterInEitherFieldRequestsTheLoginOnce) {
    window->show();
    QSignalSpy login(window.get(), &LoginWindow::loginRequested);
    for (const char* name : {"edt_user", "edt_pass"}) {
        // Both the main Return key and the keypad Enter key are tried, in each of the two fields.
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            // The spy is cleared before every key, so each press must emit exactly one login
            // request.
            login.clear();
            QTest::keyClick(control(name), key);
            EXPECT_EQ(login.count(), 1) << name;
        }
    }
    // Enter only requests the login; the dialog itself stays open.
    EXPECT_TRUE(window->isVisible());
}

TEST_F(LoginWindowTest, ButtonsReportTheirRequests) {
    // Each button is paired with a pointer to the signal it must emit, so one loop checks all
    // four.
    const std::pair<const char*, void (LoginWindow::*)()> buttons[] = {
        {"btn_login", &LoginWindow::loginRequested},
        {"sButton1", &LoginWindow::registrationRequested},
        {"sButton2", &LoginWindow::topUpRequested},
        {"sButton4", &LoginWindow::chatRequested},
    };
    for (const auto& [name, signal] : buttons) {
        QSignalSpy spy(window.get(), signal);
        control<QAbstractButton>(name)->click();
        EXPECT_EQ(spy.count(), 1) << name;
    }
}

TEST_F(LoginWindowTest, EscapeAndTheCloseButtonReject) {
    // The window is shown again on each pass because the previous pass rejected and hid it.
    for (bool byKey : {true, false}) {
        window->show();
        if (byKey)
            QTest::keyClick(control("edt_user"), Qt::Key_Escape);
        else
            control<QAbstractButton>("btn_exit")->click();
        EXPECT_FALSE(window->isVisible()) << byKey;
        EXPECT_EQ(window->result(), QDialog::Rejected) << byKey;
    }
}

TEST_F(LoginWindowTest, OnlyTheUsersChoiceOfLanguageIsReported) {
    QSignalSpy chosen(window.get(), &LoginWindow::languageChosen);
    // A programmatic index change must not emit languageChosen.
    view.setCurrentIndex(QStringLiteral("lang"), 2);
    EXPECT_EQ(chosen.count(), 0);

    view.setCurrentIndex(QStringLiteral("lang"), 0);
    // A Down key press is a user choice: index 0 moves to 1, and that index is the signal's
    // argument.
    QTest::keyClick(control("lang"), Qt::Key_Down);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toInt(), 1);
}

TEST_F(LoginWindowTest, DoubleClickOnTheLanguageListIsReportedAlone) {
    window->show();
    QSignalSpy doubleClicked(window.get(), &LoginWindow::languageDoubleClicked);
    QSignalSpy chosen(window.get(), &LoginWindow::languageChosen);
    auto* lang = control<QComboBox>("lang");
    // A double click on the closed combo box counts as the first double-click report.
    QTest::mouseDClick(lang, Qt::LeftButton);
    EXPECT_EQ(doubleClicked.count(), 1);

    // In the open list, a press, double click and release on the third entry report a second
    // double click. No language is chosen, and the current index stays 0.
    lang->showPopup();
    QWidget* list = lang->view()->viewport();
    const QPoint third = lang->view()->visualRect(lang->model()->index(2, 0)).center();
    QTest::mousePress(list, Qt::LeftButton, {}, third);
    QTest::mouseDClick(list, Qt::LeftButton, {}, third);
    QTest::mouseRelease(list, Qt::LeftButton, {}, third);
    EXPECT_EQ(doubleClicked.count(), 2);
    EXPECT_EQ(chosen.count(), 0);
    EXPECT_EQ(lang->currentIndex(), 0);
}

TEST_F(LoginWindowTest, NoticeBoardWaitsForTheWindowToShow) {
    auto* timer = window->findChild<QTimer*>(QStringLiteral("Timer1"));
    ASSERT_NE(timer, nullptr);
    // Timer1 is armed at construction with a 1000 ms interval.
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 1000);

    // Firing the timer while the window is hidden opens no board and keeps the timer running. It
    // takes two event passes to let any queued follow-up step run.
    timer->start(0);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(window->noticeBoard(), nullptr);
    EXPECT_TRUE(timer->isActive());

    window->show();
    EXPECT_TRUE(noticeBoardOpens(*window));
    ASSERT_NE(window->noticeBoard(), nullptr);
    // Once the board is open, the timer stops.
    EXPECT_FALSE(timer->isActive());
}

TEST_F(LoginWindowTest, NoticeBoardOpensBesideTheWindowAndFollowsIt) {
    // The mode is changed only after the window is built. Expecting the English board title
    // therefore shows the mode is read when the board opens.
    languageMode = 2;
    window->move(100, 120);
    window->show();
    openNoticeBoardSoon(*window);
    NoticeBoard* board = window->noticeBoard();
    ASSERT_NE(board, nullptr);
    EXPECT_TRUE(board->isVisible());
    // The board sits 355 px to the right of the window's position at the same top: the 349 px
    // window width plus a 6 px gap. Its height matches the window's 323 px.
    EXPECT_EQ(board->pos(), window->pos() + QPoint(355, 0));
    EXPECT_EQ(board->size(), QSize(211, 323));
    EXPECT_FALSE(board->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(board->windowTitle(), QStringLiteral("Notice board"));

    window->move(40, 60);
    // The board follows the window: moving it to (40, 60) puts the board at 40 + 355 = 395 and 60.
    EXPECT_EQ(board->pos(), QPoint(395, 60));
}

TEST_F(LoginWindowTest, NoticeBoardEndsWithASuccessfulSignInOrTheWindow) {
    window->show();
    openNoticeBoardSoon(*window);
    // QPointer becomes null when the board is deleted, which is how each ending is detected.
    QPointer<NoticeBoard> board = window->noticeBoard();
    ASSERT_FALSE(board.isNull());
    // A failed sign-in leaves the board alive.
    actions.closeSignIn(false);
    EXPECT_FALSE(board.isNull());

    window->show();
    // A successful sign-in deletes the board and accepts the dialog.
    actions.closeSignIn(true);
    EXPECT_TRUE(board.isNull());
    EXPECT_EQ(window->result(), QDialog::Accepted);

    // A second window shows that destroying its window also takes the board with it.
    auto other = std::make_unique<LoginWindow>(languageMode, converter());
    other->show();
    openNoticeBoardSoon(*other);
    board = other->noticeBoard();
    ASSERT_FALSE(board.isNull());
    other.reset();
    EXPECT_TRUE(board.isNull());
}

} // namespace
} // namespace qovane
