/*
 * Builds and runs the windowed client. A single object holds the session state, the desktop
 * adapters, the main window's views and the engines, constructed in declaration order so each part
 * can take references to parts declared before it. run() first restores leftover network changes
 * and a kept lockout, then runs the modal sign-in. Only after a successful sign-in does it load
 * the advanced settings, show the tray, wire menus, buttons and the line browser to the engines,
 * and enter the Qt event loop. Both the tray's exit and a termination signal wait for the
 * connection's end report before the window closes and the exit path runs.
 */
#include "app/gui/ClientGui.h"

#include "adapters/qt/DesktopClipboard.h"
#include "adapters/qt/DesktopUrlOpener.h"
#include "adapters/qt/QtScheduler.h"
#include "app/DesktopAdapters.h"
#include "app/HotkeyAdapter.h"
#include "app/SessionEngines.h"
#include "app/TerminationSignal.h"
#include "app/gui/ConnectionWiring.h"
#include "app/gui/LineBrowserWiring.h"
#include "app/gui/SignInSession.h"
#include "core/config/AppConfig.h"
#include "core/i18n/CaptionTable.h"
#include "core/i18n/Localizer.h"
#include "core/view/WebAddress.h"
#include "engine/common/ServiceClient.h"
#include "engine/common/SessionState.h"
#include "engine/lines/CatalogRefresh.h"
#include "engine/lines/LineBrowser.h"
#include "engine/lines/LineCatalog.h"
#include "engine/lines/SingleLatencyTest.h"
#include "engine/network/AdvancedSettings.h"
#include "engine/session/MainLifecycle.h"
#include "engine/session/StartupSequence.h"
#include "engine/settings/SessionSettings.h"
#include "engine/signin/AccountFormContext.h"
#include "engine/signin/VersionReminder.h"
#include "ui/common/WebPane.h"
#include "ui/common/WidgetControlView.h"
#include "ui/lines/NamedLineChoiceView.h"
#include "ui/lines/QtLineBrowserView.h"
#include "ui/lines/SingleTestDialog.h"
#include "ui/main/MainWindow.h"
#include "ui/main/MainWindowShell.h"
#include "ui/main/NamedSettingsPanelView.h"
#include "ui/network/AdvancedSettingsDialog.h"
#include "ui/signin/AccountDialogs.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QPushButton>

#include <utility>

namespace qovane {
namespace {

// Everything the windowed client keeps for the whole run, in the order it is needed.
class ClientGui {
public:
    // Members are built in their declaration order, not in the order written here. For example,
    // localizer_ reads state_.languageMode and desktop_.converter, and both are declared above it.
    // Every reference handed to a member's context must therefore name a member declared earlier,
    // unless it is only captured in a callback.
    explicit ClientGui(const AppConfig& config)
        : config_(config), desktop_(makeDesktopAdapters(config)), localizer_(state_.languageMode, *desktop_.converter),
          client_(config.charset), settings_(*desktop_.settings), mainView_(&mainWindow_), lineChoice_(mainView_),
          panelView_(mainView_), shell_(mainWindow_),
          reminder_(state_.service, scheduler_, shell_, localizer_), accountForms_{state_.service, state_.dial,
                                                                                   config_,        client_,
                                                                                   localizer_,     machine_},
          browserView_(*mainWindow_.regionBar(), *mainWindow_.lineTree()),
          browser_({state_.lines, config_, lineChoice_, browserView_, settings_, clipboard_, localizer_}),
          refresh_({state_, client_, browser_, mainView_, localizer_}), hotkeys_(makeHotkeyService()),
          panel_({state_, panelView_, settings_, *hotkeys_, localizer_,
                  [this](bool keep) {
                      // engines_ is declared after panel_, so this callback may only run once
                      // construction has finished, never from inside panel_'s own constructor.
                      engines_.lockoutChosen(keep);
                  }}),
          engines_({state_, config_, scheduler_, localizer_, client_, mainView_, shell_, panel_, browser_, browserView_,
                    *hotkeys_,
                    [this] {
                        // Reads the main view's "routetype" selection each time it is asked, so
                        // the engines always see the current choice rather than a copy taken at
                        // startup.
                        return routeTypeIndex();
                    }}),
          advanced_({state_, settings_, localizer_,
                     [this] {
                         engines_.dns.restoreLocalDns();
                     }}),
          singleTestDialog_(&mainWindow_),
          singleTest_({state_.lines, lineChoice_, singleTestDialog_, scheduler_, *engines_.network.echo,
                       engines_.latencyWorkers, localizer_, config_.protocol.scramble}) {
        // Bound here rather than in the initializer list because the dialog is built before
        // singleTest_, the engine that its retry and close buttons drive.
        singleTestDialog_.retry = [this] {
            singleTest_.retry();
        };
        singleTestDialog_.closed = [this] {
            singleTest_.cancel();
        };
        // The trailing slash lets file names be appended directly to appDir.
        state_.appDir = QCoreApplication::applicationDirPath() + QLatin1Char('/');
        shell_.setApplicationTitle(applicationTitleSimplified);
    }

    bool signIn();
    int run();

private:
    void connectMainWindow();
    // The session end report is waited for before the window closes and the exit path runs.
    QCoro::Task<> exitFromTray() {
        // std::exchange sets the flag and returns its previous value. A second exit request while
        // the first is still waiting for the end report returns at once.
        if (std::exchange(exiting_, true))
            co_return;
        QCoro::Task<> ending = engines_.connection.trayExit();
        co_await ending;
        // close() goes through closeRequest, which MainLifecycle may answer with a refusal; only
        // an accepted close reaches the closing handler and the exit path.
        mainWindow_.close();
        // The close question may keep the window; the tray's exit is then there again.
        exiting_ = false;
    }
    // As the tray's exit, without the close question: nobody is there to answer it.
    QCoro::Task<> exitOnSignal() {
        // Shares the exiting_ flag with exitFromTray, so a signal during a tray exit (or the
        // reverse) starts no second end report.
        if (std::exchange(exiting_, true))
            co_return;
        QCoro::Task<> ending = engines_.connection.trayExit();
        co_await ending;
        // Calls the closing handler directly, skipping closeRequest. That handler runs the exit
        // path, finishes with the helper and quits the loop, so exiting_ is left set.
        mainWindow_.closing();
    }
    // The index of the "routetype" control in the main view.
    int routeTypeIndex() const { return mainView_.currentIndex(QStringLiteral("routetype")); }
    void openExternal(ControlView& view, const QString& address) { openWebAddress(urls_, address, view, localizer_); }

    const AppConfig& config_;
    SessionState state_;
    QtScheduler scheduler_;
    DesktopAdapters desktop_;
    const Localizer localizer_;
    const ServiceClient client_;
    SettingsStore& settings_;
    SecretProtector& secrets_ = *desktop_.secrets;
    DesktopUrlOpener urls_;
    MachineIdentity& machine_ = *desktop_.machine;
    MainWindow mainWindow_;
    WidgetControlView mainView_;
    NamedLineChoiceView lineChoice_;
    NamedSettingsPanelView panelView_;
    MainWindowShell shell_;
    VersionReminder reminder_;
    AccountFormContext accountForms_;
    DesktopClipboard clipboard_;
    QtLineBrowserView browserView_;
    LineBrowser browser_;
    CatalogRefresh refresh_;
    std::unique_ptr<HotkeyService> hotkeys_;
    SessionSettings panel_;
    SessionEngines engines_;
    AdvancedSettingsContext advanced_;
    SingleTestDialog singleTestDialog_;
    SingleLatencyTest singleTest_;
    bool exiting_ = false;
};

// The sign-in session borrows the shared state, adapters and views for as long as it is shown. The
// line list text that the service returns is parsed into state_ through loadCatalog. The result is
// the session's signed-in flag.
bool ClientGui::signIn() {
    SignInSession session({state_.languageMode, state_.account, state_.service, config_, client_, localizer_,
                           *desktop_.converter, settings_, secrets_, urls_, &mainWindow_, mainView_, reminder_,
                           accountForms_, [this](const QString& text) {
                               loadCatalog(state_, text);
                           }});
    return session.exec();
}

// Every connection uses mainWindow_ as its context object, so Qt drops it when the window is
// destroyed and no handler can outlive the members it captures.
void ClientGui::connectMainWindow() {
    const MainWindowActions& actions = mainWindow_.actions();
    const auto onAction = [this](QAction* action, auto handler) {
        QObject::connect(action, &QAction::triggered, &mainWindow_, handler);
    };
    onAction(actions.registerAccount, [this] { openRegistrationDialog(&mainWindow_, accountForms_); });
    onAction(actions.topUp, [this] { openTopUpDialog(&mainWindow_, accountForms_); });
    onAction(actions.changePassword, [this] { openPasswordChangeDialog(&mainWindow_, accountForms_); });
    onAction(actions.changeIp, [this] { engines_.rotation.changeLineNow(); });
    onAction(actions.testLine, [this] { singleTest_.testCurrentLine(); });
    const MainWindowButtons& buttons = mainWindow_.buttons();
    QObject::connect(buttons.batchTest, &QAbstractButton::clicked, &mainWindow_,
                     [this] { engines_.latencyTester.batchTestClicked(); });
    QObject::connect(buttons.singleTest, &QAbstractButton::clicked, &mainWindow_,
                     [this] { singleTest_.testCurrentLine(); });
    // Exits through the connection's end report, then through the window's close question.
    onAction(actions.exit, [this] { exitFromTray(); });
    // The main menu and the tray menu each have an entry, and both open the same advanced settings
    // dialog.
    for (QAction* opener : {actions.advancedSettings, actions.trayAdvancedSettings})
        onAction(opener, [this] { openAdvancedSettingsDialog(&mainWindow_, advanced_); });
    // Links in both embedded web panes open through the main view and the shared URL opener
    // instead of navigating inside the pane.
    for (const char* pane : {"web1", "web2"})
        mainWindow_.webPane(QLatin1String(pane))->openExternal = [this](const QString& address) {
            openExternal(mainView_, address);
        };
}

// startup and lifecycle are locals, yet handlers connected below capture lifecycle by reference.
// This is only sound because QApplication::exec() keeps this frame alive until the loop ends.
int ClientGui::run() {
    StartupSequence startup({state_, config_, lineChoice_, shell_, localizer_, scheduler_, browser_, panel_,
                             engines_.routes, engines_.dns, [this] {
                                 return routeTypeIndex();
                             }});
    MainLifecycle lifecycle({state_, mainView_, lineChoice_, shell_, localizer_, settings_, panel_, *hotkeys_,
                             engines_.routes, engines_.dns, engines_.network.journal.get(), &engines_.connection,
                             &startup, &refresh_, &singleTest_});
    // Runs before sign-in, so changes a previous run left behind are undone even when the user
    // then cancels sign-in.
    if (engines_.network.recoverLeftovers().restoredAnything())
        lifecycle.reportRecoveredNetwork();
    if (engines_.adoptKeptLockout())
        lifecycle.reportKeptLockout();
    // A desktop log-out or a service manager ends the client the way the tray's exit does;
    // before sign-in, closing the sign-in window leads there.
    bool signedIn = false;
    // signedIn is captured by reference, so the handler sees the value that signIn() stores after
    // it returns. Before that point, closing all windows ends the modal sign-in, and the cancel
    // path below takes over.
    TerminationSignal termination([this, &signedIn] {
        if (!signedIn) {
            QApplication::closeAllWindows();
            return;
        }
        exitOnSignal();
    });
    signedIn = signIn();
    // A cancelled sign-in never enters the event loop. It runs the exit path and finishes with the
    // helper directly, then reports 0.
    if (!signedIn) {
        lifecycle.exitPath();
        engines_.finishWithHelper();
        return 0;
    }
    // A temporary built from advanced_ that loads the stored advanced settings once.
    AdvancedSettings(advanced_).load();
    shell_.setTrayVisible(true);
    shell_.setTrayHint(mainWindow_.windowTitle());
    connectMainWindow();
    connectConnectionControls(mainWindow_, engines_.connection, engines_.connectionView);
    connectLineBrowser(mainWindow_, browser_, [this] { refresh_.refresh(); });
    QObject::connect(mainWindow_.actions().about, &QAction::triggered, &mainWindow_,
                     [&lifecycle] { lifecycle.about(); });
    // The lifecycle decides whether a close request is allowed to close the window.
    mainWindow_.closeRequest = [&lifecycle] {
        return lifecycle.closeRequest();
    };
    // The quit is needed because runClientGui turns off quitting on the last window's close, so
    // hiding or closing the window alone would leave the loop running.
    mainWindow_.closing = [this, &lifecycle] {
        lifecycle.exitPath();
        engines_.finishWithHelper();
        QCoreApplication::quit();
    };

    mainWindow_.show();
    // Told only after show(), so that startup work follows a visible window.
    startup.windowShown();
    return QApplication::exec();
}

} // namespace

int runClientGui(const AppConfig& config) {
    // Keeps the process alive while only the tray icon remains; the main window's closing handler
    // ends the loop explicitly.
    QApplication::setQuitOnLastWindowClosed(false);
#ifdef Q_OS_WIN
    // Every window in the main window's face: the system's dialog font may lack Chinese (wine's
    // falls back to a serif).
    QApplication::setFont(MainWindow::designFont());
#endif
    // Lives on this stack frame until run() returns, which is when the event loop has ended.
    ClientGui client(config);
    return client.run();
}

} // namespace qovane
