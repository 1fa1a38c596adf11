/*
 * Pins the main window's designed geometry, its starting control state, its menus, its typed
 * control handles and its tray behaviour. It also covers the close hook, Enter handling, and how
 * MainWindowShell drives the title, tray, hiding and message boxes. The fixture replaces the
 * window's trayAvailable hook with one that reads desktopHasTray_, so cases run as if the desktop
 * had a tray unless a case clears the flag first. Controls are found by object name with
 * findChild, and WidgetControlView reads their text, check state and enabled state.
 */
#include "ui/main/MainWindow.h"
#include "tests/support/QtPrinters.h"
#include "ui/common/WebPane.h"
#include "ui/common/WidgetControlView.h"
#include "ui/lines/RegionBar.h"
#include "ui/main/MainWindowShell.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace qovane {
namespace {

class MainWindowTest : public testing::Test {
protected:
    // The offscreen platform has no tray; most cases play a desktop that has one.
    MainWindowTest() {
        window_.trayAvailable = [this] {
            return desktopHasTray_;
        };
    }

    template <typename Control = QWidget> Control* control(const char* name) {
        auto* found = window_.findChild<Control*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    QStringList itemNames(const char* menuName) {
        QStringList names;
        for (const QAction* action : control<QMenu>(menuName)->actions())
            names << action->objectName() + (action->isVisible() ? QString() : QStringLiteral("(hidden)"));
        return names;
    }

    void showActive() {
        window_.show();
        window_.activateWindow();
        // ASSERT in a helper returns only from the helper. Callers wrap it in
        // ASSERT_NO_FATAL_FAILURE so a window that never activates stops the test.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
    }

    // Declared before window_, so it is built before and destroyed after the window, and the
    // hook's captured this stays usable for the window's whole life.
    bool desktopHasTray_ = true;
    MainWindow window_;
    WidgetControlView view_{&window_};
};

TEST_F(MainWindowTest, ControlsSitWhereTheDesignPutsThem) {
    const struct {
        const char* name;
        QRect geometry;
    } cases[] = {
        {"web1", {0, 1, 790, 75}},
        {"sb", {1, 83, 102, 482}},
        {"GroupBox2", {104, 77, 380, 76}},
        {"vt1", {103, 187, 380, 378}},
        {"btn_conn", {500, 93, 130, 45}},
        {"btn_disconn", {653, 93, 130, 45}},
        {"sGroupBox1", {488, 148, 300, 118}},
        {"web2", {488, 272, 300, 293}},
        {"Panel1", {1, 566, 788, 38}},
    };
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.name);
        QWidget* widget = control(expected.name);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->geometry(), expected.geometry);
        // Every designed control is a direct child of the central widget, so these rectangles are
        // central-widget coordinates.
        EXPECT_EQ(widget->parentWidget(), window_.centralWidget());
    }
    EXPECT_EQ(control("linenametxt")->pos(), QPoint(105, 160));
    EXPECT_EQ(window_.centralWidget()->size(), QSize(791, 603));
    // Equal minimum and maximum sizes fix the window size; that is why only the minimise button is
    // offered.
    EXPECT_EQ(window_.minimumSize(), window_.maximumSize());
    EXPECT_FALSE(window_.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(window_.windowFlags() & Qt::WindowMinimizeButtonHint);
}

TEST_F(MainWindowTest, ControlsStartInTheirDesignState) {
    const struct {
        const char* name;
        QString text;
    } texts[] = {
        {"rb_pptp", QStringLiteral("模式一")},
        {"rb_lp2p", QStringLiteral("模式二")},
        {"acltime", QStringLiteral("180")},
        {"redialtime", QStringLiteral("30")},
        {"shortcutname", QStringLiteral("F6")},
        {"routetype", QStringLiteral("全局加速")},
        {"sLabel2", QStringLiteral("地区：")},
        {"sLabel5", QStringLiteral("路由：")},
        {"btn_conn2", QStringLiteral("l2tp")},
        {"sButton1", QStringLiteral("加载路由表")},
        {"sButton2", QStringLiteral("删除路由表")},
        {"sButton3", QStringLiteral("查看网卡")},
        {"N20", QStringLiteral("登录查询")},
        {"L2TPQ1", QStringLiteral("L2TP强制生效")},
        {"onechangeline", QStringLiteral("一键换IP")},
        {"N5", QStringLiteral("连接")},
        {"N6", QStringLiteral("断开")},
        {"linenametxt", QString()},
    };
    for (const auto& expected : texts)
        EXPECT_EQ(view_.text(QLatin1String(expected.name)), expected.text) << expected.name;

    EXPECT_FALSE(view_.isEnabled(QStringLiteral("btn_disconn")));
    EXPECT_TRUE(view_.isEnabled(QStringLiteral("btn_conn")));
    EXPECT_TRUE(view_.isChecked(QStringLiteral("rb_lp2p")));
    EXPECT_FALSE(view_.isChecked(QStringLiteral("rb_pptp")));
    EXPECT_TRUE(view_.isChecked(QStringLiteral("sCheckBox1")));
    EXPECT_FALSE(control<QComboBox>("IPAddrTxt")->isEditable());

    QStringList hotkeys;
    for (int index = 0; index < control<QComboBox>("shortcutname")->count(); ++index)
        hotkeys << control<QComboBox>("shortcutname")->itemText(index);
    // Nine hotkeys in this order. LineBrowserViewTest relies on F9 being index 3 of this list.
    EXPECT_EQ(hotkeys, QStringList({"F6", "F7", "F8", "F9", "F10", "F11", "F12", "HOME", "END"}));
    EXPECT_EQ(control<QComboBox>("routetype")->count(), 1);
    EXPECT_EQ(view_.currentIndex(QStringLiteral("routetype")), 0);

    EXPECT_EQ(control("sb")->toolTip(), QStringLiteral("选择你需要连接的国家或地区"));
    EXPECT_EQ(control("acltime")->toolTip(), QStringLiteral("间隔时间不能小于30秒"));
    EXPECT_EQ(control("redialtime")->toolTip(), QStringLiteral("重拨间隔时间不能小于15秒"));
}

TEST_F(MainWindowTest, LineTreeIsAFlatSingleSelectionListWithItsOwnMenu) {
    QTreeWidget* tree = window_.lineTree();
    EXPECT_EQ(tree->objectName(), QStringLiteral("vt1"));
    EXPECT_EQ(tree->columnCount(), 3);
    EXPECT_EQ(QList<int>({tree->columnWidth(0), tree->columnWidth(1), tree->columnWidth(2)}),
              QList<int>({200, 80, 75}));
    EXPECT_FALSE(tree->rootIsDecorated());
    EXPECT_EQ(tree->selectionMode(), QAbstractItemView::SingleSelection);
    // With a custom context menu policy, the tree emits a request instead of showing a menu of its
    // own; the window answers it with linemenu.
    EXPECT_EQ(tree->contextMenuPolicy(), Qt::CustomContextMenu);
    EXPECT_EQ(itemNames("linemenu"), QStringList({"N17", "N18", "N19"}));
}

TEST_F(MainWindowTest, RightClickOpensTheLineMenuWithoutMovingTheCurrentRow) {
    QTreeWidget* tree = window_.lineTree();
    for (const char* line : {"first", "second", "third"})
        tree->addTopLevelItem(new QTreeWidgetItem({QString::fromLatin1(line)}));
    window_.show();
    tree->setCurrentItem(tree->topLevelItem(0));
    const QPoint onThird = tree->visualItemRect(tree->topLevelItem(2)).center();

    // The right click and the menu request are sent separately, as a real right press would
    // deliver both.
    QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, onThird);
    QContextMenuEvent menuRequest(QContextMenuEvent::Mouse, onThird, tree->viewport()->mapToGlobal(onThird));
    QApplication::sendEvent(tree->viewport(), &menuRequest);

    // The menu opens, but the current row stays on the first item.
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0));
    auto* menu = control<QMenu>("linemenu");
    EXPECT_TRUE(menu->isVisible());
    // The menu is closed so the following left click reaches the tree and moves the current row.
    menu->close();

    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, onThird);
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(2));
}

TEST_F(MainWindowTest, OutOfSightControlsExistButAreHidden) {
    for (const char* name :
         {"routetype", "sLabel5",    "AreaTxt2",   "AreaTxt",       "btn_conn2",     "sButton1", "sButton2",
          "sButton3",  "StatusBar1", "LabelSpeed", "LabelDataXmit", "LabelDataRecv", "connname", "clientip",
          "serverip",  "Label1",     "Label2",     "Lab_card",      "com_game",      "sLabel2",  "btn_zz"}) {
        QWidget* widget = control(name);
        ASSERT_NE(widget, nullptr);
        EXPECT_FALSE(widget->isVisibleTo(&window_)) << name;
    }
    QList<int> panelWidths;
    for (const char* panel : {"StatusBar1_0", "StatusBar1_1", "StatusBar1_2"})
        panelWidths << control<QLabel>(panel)->width();
    // The status bar's three panels keep their designed widths even though StatusBar1 itself is
    // hidden.
    EXPECT_EQ(panelWidths, QList<int>({200, 220, 200}));
}

TEST_F(MainWindowTest, MenusHoldTheirItemsAndHideTheUnusedOnes) {
    EXPECT_EQ(itemNames("N2Menu"), QStringList({"N11", "N3", "N4"}));
    EXPECT_EQ(itemNames("O1Menu"), QStringList({"N14", "L2TPQ1(hidden)"}));
    EXPECT_EQ(itemNames("H1Menu"), QStringList({"V1", "A1", "N12", "N13", "N1(hidden)"}));
    QStringList bar;
    for (const QAction* action : control("mm1")->actions())
        bar << action->objectName() + (action->isVisible() ? QString() : QStringLiteral("(hidden)"));
    // The menu bar lists its actions in designed order, with the last three hidden.
    EXPECT_EQ(bar, QStringList({"N2", "O1", "N15", "H1(hidden)", "N20(hidden)", "onechangeline(hidden)"}));
    EXPECT_EQ(itemNames("taskmenu1"), QStringList({"N9", "N7", "N16", "N8", "N5(hidden)", "N6(hidden)"}));
}

TEST_F(MainWindowTest, TypedActionsAndButtonsAreTheNamedControls) {
    const MainWindowActions& actions = window_.actions();
    const struct {
        QObject* typed;
        const char* name;
    } cases[] = {
        {actions.registerAccount, "N11"},
        {actions.topUp, "N3"},
        {actions.changePassword, "N4"},
        {actions.refreshLines, "N14"},
        {actions.forceL2tp, "L2TPQ1"},
        {actions.advancedSettings, "N15"},
        {actions.tutorial, "V1"},
        {actions.questions, "A1"},
        {actions.userNotice, "N12"},
        {actions.news, "N13"},
        {actions.helpAbout, "N1"},
        {actions.signInQuery, "N20"},
        {actions.changeIp, "onechangeline"},
        {actions.testLine, "N17"},
        {actions.connectLine, "N18"},
        {actions.copyLineName, "N19"},
        {actions.showWindow, "N9"},
        {actions.exit, "N7"},
        {actions.trayAdvancedSettings, "N16"},
        {actions.about, "N8"},
        {actions.trayConnect, "N5"},
        {actions.trayDisconnect, "N6"},
        {window_.buttons().connect, "btn_conn"},
        {window_.buttons().disconnect, "btn_disconn"},
        {window_.buttons().connectL2tp, "btn_conn2"},
        {window_.buttons().batchTest, "btn_speed"},
        {window_.buttons().singleTest, "cesu"},
        {window_.buttons().search, "linenamesearch"},
        {window_.buttons().searchField, "linenametxt"},
        {window_.buttons().pptpMode, "rb_pptp"},
        {window_.buttons().l2tpMode, "rb_lp2p"},
    };
    for (const auto& c : cases) {
        // ASSERT stops at the first missing handle, because the comparison below would otherwise
        // match two nulls.
        ASSERT_NE(c.typed, nullptr) << c.name;
        EXPECT_EQ(c.typed, window_.findChild<QObject*>(QLatin1String(c.name))) << c.name;
    }
}

TEST_F(MainWindowTest, TrayIconStartsOffWithTheIconAndTheTrayMenu) {
    QSystemTrayIcon* tray = window_.trayIcon();
    EXPECT_EQ(tray->objectName(), QStringLiteral("RzTrayIcon1"));
    EXPECT_FALSE(tray->isVisible());
    EXPECT_FALSE(tray->icon().isNull());
    EXPECT_EQ(tray->contextMenu(), control<QMenu>("taskmenu1"));
}

TEST_F(MainWindowTest, MinimisingHidesToTheTrayAndTheTrayBringsItBack) {
    const struct {
        const char* how;
        std::function<void(MainWindow&)> restore;
    } restorers[] = {
        {"left click",
         [](MainWindow& window) {
             // Emitting activated with Trigger plays a left click on the tray icon.
             Q_EMIT window.trayIcon()->activated(QSystemTrayIcon::Trigger);
         }},
        {"menu item",
         [](MainWindow& window) {
             window.findChild<QAction*>(QStringLiteral("N9"))->trigger();
         }},
    };
    for (const auto& restorer : restorers) {
        SCOPED_TRACE(restorer.how);
        window_.show();
        // Processing events after minimising lets the window's state-change handling run, which
        // hides it to the tray.
        window_.setWindowState(Qt::WindowMinimized);
        QApplication::processEvents();
        EXPECT_FALSE(window_.isVisible());

        restorer.restore(window_);
        EXPECT_TRUE(window_.isVisible());
        EXPECT_FALSE(window_.isMinimized());
    }
}

TEST_F(MainWindowTest, WithoutATrayTheWindowIsNeverHiddenAway) {
    // With no tray, both hideToTray and minimising leave the window visible, only minimised in the
    // second case.
    desktopHasTray_ = false;
    MainWindowShell shell(window_);
    window_.show();
    shell.hideToTray();
    EXPECT_TRUE(window_.isVisible());

    window_.setWindowState(Qt::WindowMinimized);
    QApplication::processEvents();
    EXPECT_TRUE(window_.isVisible());
    EXPECT_TRUE(window_.isMinimized());
}

TEST_F(MainWindowTest, CloseAsksTheHookAndReportsAnAcceptedClose) {
    int closings = 0;
    window_.closing = [&] {
        ++closings;
    };
    for (const bool allowed : {false, true}) {
        SCOPED_TRACE(allowed);
        window_.show();
        // closeRequest decides the close, and close() returns its answer.
        window_.closeRequest = [allowed] {
            return allowed;
        };
        EXPECT_EQ(window_.close(), allowed);
        EXPECT_EQ(window_.isVisible(), !allowed);
        // closing runs only for an accepted close, so the count is 0 after the refused pass and 1
        // after the allowed one.
        EXPECT_EQ(closings, allowed ? 1 : 0);
    }
}

TEST_F(MainWindowTest, EnterCountsOnlyWhenTheWindowItselfHasTheFocus) {
    ASSERT_NO_FATAL_FAILURE(showActive());
    QSignalSpy entered(&window_, &MainWindow::keyEnterPressed);

    control("linenametxt")->setFocus();
    QTest::keyClick(control("linenametxt"), Qt::Key_Return);
    EXPECT_EQ(entered.count(), 0);

    // The focus is cleared so keys reach the window itself. Return and Enter count, Space does
    // not, giving 2.
    QApplication::focusWidget()->clearFocus();
    QTest::keyClick(&window_, Qt::Key_Return);
    QTest::keyClick(&window_, Qt::Key_Enter);
    QTest::keyClick(&window_, Qt::Key_Space);
    EXPECT_EQ(entered.count(), 2);
}

TEST_F(MainWindowTest, ShellDrivesTitleTrayAndWindow) {
    MainWindowShell shell(window_);
    // The shell sets the application display name and the window title to the same text.
    shell.setApplicationTitle(QStringLiteral("QV ADSL Client v6.10.3.2"));
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("QV ADSL Client v6.10.3.2"));
    EXPECT_EQ(window_.windowTitle(), QStringLiteral("QV ADSL Client v6.10.3.2"));

    shell.setTrayHint(QStringLiteral("hint"));
    shell.setTrayVisible(true);
    EXPECT_EQ(window_.trayIcon()->toolTip(), QStringLiteral("hint"));
    EXPECT_TRUE(window_.trayIcon()->isVisible());
    shell.setTrayVisible(false);
    EXPECT_FALSE(window_.trayIcon()->isVisible());

    window_.show();
    shell.hideToTray();
    EXPECT_FALSE(window_.isVisible());
    shell.restoreFromTray();
    EXPECT_TRUE(window_.isVisible());

    // A pane that is not there is no error.
    shell.navigate(QStringLiteral("web3"), QStringLiteral("http://127.0.0.1:1/"));
}

TEST_F(MainWindowTest, ShellInformationIsAnOkBoxWithItsOwnCaption) {
    MainWindowShell shell(window_);
    window_.show();
    QString caption, text;
    // showInformation runs the box modally, so this zero-delay timer fires inside that loop. It
    // records the box's caption and text, then accepts it so the call returns.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        caption = box->windowTitle();
        text = box->text();
        EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
        EXPECT_EQ(box->parentWidget(), &window_);
        box->accept();
    });
    shell.showInformation(QStringLiteral("关于"), QStringLiteral("Qovane v6.10.3.2"));
    EXPECT_EQ(caption, QStringLiteral("关于"));
    EXPECT_EQ(text, QStringLiteral("Qovane v6.10.3.2"));
}

} // namespace
} // namespace qovane
