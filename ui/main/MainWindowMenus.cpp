/*
 * Builds the main window's menu bar, the pop-up menu of the line list, and the tray icon with its
 * menu. Each action is stored in actions_ so other code can connect to it. Every menu and item
 * gets a name through named() or setObjectName. addItem and addMenu take a visible flag, so hidden
 * entries still exist under their names. Menus and actions are parented to the window, while their
 * owner only lists them, and the order of calls on each owner is the order the entries appear in.
 */
#include "ui/main/MainWindow.h"

#include "ui/main/AppIcon.h"
#include "ui/main/MainWindowParts.h"

#include <QMenu>
#include <QMenuBar>
#include <QSystemTrayIcon>

namespace qovane {

// The action's parent is the window, not owner, because addAction only lists it; the window owns
// and deletes it.
QAction* MainWindow::addItem(QWidget* owner, const char* name, const QString& text, bool visible) {
    auto* action = named(new QAction(text, this), name);
    action->setVisible(visible);
    owner->addAction(action);
    return action;
}

QMenu* MainWindow::addMenu(QWidget* owner, const char* name, const QString& text, bool visible) {
    // The item that opens the menu carries the design name, so the caption switch and the
    // controller reach the menu's entry as they reach any other item.
    auto* menu = new QMenu(text, this);
    // The menu itself gets the name plus "Menu", so "N2" gives "N2Menu", which keeps it apart from
    // its entry, which carries "N2".
    menu->setObjectName(QLatin1String(name) + QLatin1String("Menu"));
    // Lets the pop-up menu inherit font, palette and locale from the window it belongs to.
    menu->setAttribute(Qt::WA_WindowPropagation);
    menu->menuAction()->setObjectName(QLatin1String(name));
    menu->menuAction()->setVisible(visible);
    owner->addAction(menu->menuAction());
    return menu;
}

void MainWindow::buildMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("mm1"));

    // The order of calls on bar sets the order along the bar: the account menu, the refresh menu,
    // the advanced settings item placed directly on the bar, then the help menu.
    QMenu* account = addMenu(bar, "N2", QStringLiteral("帐户管理"));
    actions_.registerAccount = addItem(account, "N11", QStringLiteral("帐户注册"));
    actions_.topUp = addItem(account, "N3", QStringLiteral("帐户充值"));
    actions_.changePassword = addItem(account, "N4", QStringLiteral("修改密码"));

    QMenu* refresh = addMenu(bar, "O1", QStringLiteral("刷新线路"));
    actions_.refreshLines = addItem(refresh, "N14", QStringLiteral("刷新线路"));
    actions_.forceL2tp = addItem(refresh, "L2TPQ1", QStringLiteral("L2TP强制生效"), false);

    actions_.advancedSettings = addItem(bar, "N15", QStringLiteral("高级设置"));

    // Only the help menu's entry starts hidden; its items are visible, so they appear once that
    // entry is shown.
    QMenu* help = addMenu(bar, "H1", QStringLiteral("使用帮助"), false);
    actions_.tutorial = addItem(help, "V1", QStringLiteral("使用教程"));
    actions_.questions = addItem(help, "A1", QStringLiteral("常见问题"));
    actions_.userNotice = addItem(help, "N12", QStringLiteral("用户须知"));
    actions_.news = addItem(help, "N13", QStringLiteral("新闻公告"));
    // The About box is reached from the tray; this item is never shown.
    actions_.helpAbout = addItem(help, "N1", QStringLiteral("关于"), false);

    // These two items sit directly on the bar and start hidden.
    actions_.signInQuery = addItem(bar, "N20", QStringLiteral("登录查询"), false);
    actions_.changeIp = addItem(bar, "onechangeline", QStringLiteral("一键换IP"), false);
}

void MainWindow::buildLineMenu() {
    lineMenu_ = new QMenu(this);
    lineMenu_->setObjectName(QStringLiteral("linemenu"));
    lineMenu_->setAttribute(Qt::WA_WindowPropagation);
    actions_.testLine = addItem(lineMenu_, "N17", QStringLiteral("单个测速"));
    actions_.connectLine = addItem(lineMenu_, "N18", QStringLiteral("启用连接"));
    actions_.copyLineName = addItem(lineMenu_, "N19", QStringLiteral("复制线路名称"));
}

void MainWindow::buildTray() {
    trayMenu_ = new QMenu(this);
    trayMenu_->setObjectName(QStringLiteral("taskmenu1"));
    trayMenu_->setAttribute(Qt::WA_WindowPropagation);
    actions_.showWindow = addItem(trayMenu_, "N9", QStringLiteral("显示主界面"));
    actions_.exit = addItem(trayMenu_, "N7", QStringLiteral("退出"));
    actions_.trayAdvancedSettings = addItem(trayMenu_, "N16", QStringLiteral("高级设置"));
    actions_.about = addItem(trayMenu_, "N8", QStringLiteral("关于"));
    actions_.trayConnect = addItem(trayMenu_, "N5", QStringLiteral("连接"), false);
    actions_.trayDisconnect = addItem(trayMenu_, "N6", QStringLiteral("断开"), false);
    // In this file only showWindow is connected; the other tray items are only stored in actions_.
    connect(actions_.showWindow, &QAction::triggered, this, &MainWindow::restoreFromTray);

    // Nothing in this file makes the icon visible; MainWindowShell::setTrayVisible controls that.
    tray_ = named(new QSystemTrayIcon(applicationIcon(), this), "RzTrayIcon1");
    tray_->setContextMenu(trayMenu_);
    // Only a Trigger activation restores the window; any other activation reason does nothing in
    // this handler.
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            restoreFromTray();
    });
}

} // namespace qovane
