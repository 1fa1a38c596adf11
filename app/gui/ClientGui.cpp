#include "app/gui/ClientGui.h"

#include "adapters/linux/FileSettingsStore.h"
#include "adapters/linux/KeychainSecretProtector.h"
#include "adapters/linux/LinuxMachineIdentity.h"
#include "adapters/linux/OpenCcConverter.h"
#include "adapters/qt/DesktopClipboard.h"
#include "adapters/qt/DesktopUrlOpener.h"
#include "adapters/qt/QtScheduler.h"
#include "app/HotkeyAdapter.h"
#include "app/SessionEngines.h"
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

namespace qovane {
namespace {

// Everything the windowed client keeps for the whole run, in the order it is needed.
class ClientGui {
public:
    explicit ClientGui(const AppConfig& config)
        : config_(config), localizer_(state_.languageMode, converter_), client_(config.charset),
          settings_(FileSettingsStore::defaultPaths(config.platform.settingsDir)), mainView_(&mainWindow_),
          panelView_(mainView_), shell_(mainWindow_),
          reminder_(state_, scheduler_, shell_, localizer_), accountForms_{state_, config_, client_, localizer_,
                                                                           machine_},
          browserView_(*mainWindow_.regionBar(), *mainWindow_.lineTree()),
          browser_({state_, config_, mainView_, browserView_, settings_, clipboard_, localizer_}),
          hotkeys_(makeHotkeyService()), panel_({state_, panelView_, settings_, *hotkeys_, localizer_}),
          engines_({state_, config_, scheduler_, localizer_, client_, mainView_, shell_, panel_, browser_, browserView_,
                    *hotkeys_,
                    [this] {
                        return mainView_.currentIndex(QStringLiteral("routetype"));
                    }}),
          advanced_({state_, settings_, localizer_,
                     [this] {
                         engines_.dns.restoreLocalDns();
                     }}),
          singleTestDialog_(&mainWindow_),
          singleTest_({state_, mainView_, singleTestDialog_, scheduler_, *engines_.network.echo,
                       engines_.latencyWorkers, localizer_, config_.protocol.scramble}) {
        singleTestDialog_.retry = [this] {
            singleTest_.button1Click();
        };
        state_.appDir = QCoreApplication::applicationDirPath() + QLatin1Char('/');
        shell_.setApplicationTitle(applicationTitleSimplified);
    }

    bool signIn();
    int run();

private:
    void connectMainWindow();
    void openExternal(ControlView& view, const QString& address) { openWebAddress(urls_, address, view, localizer_); }

    const AppConfig& config_;
    SessionState state_;
    QtScheduler scheduler_;
    OpenCcConverter converter_;
    const Localizer localizer_;
    const ServiceClient client_;
    FileSettingsStore settings_;
    KeychainSecretProtector secrets_;
    DesktopUrlOpener urls_;
    LinuxMachineIdentity machine_;
    MainWindow mainWindow_;
    WidgetControlView mainView_;
    NamedSettingsPanelView panelView_;
    MainWindowShell shell_;
    VersionReminder reminder_;
    AccountFormContext accountForms_;
    DesktopClipboard clipboard_;
    QtLineBrowserView browserView_;
    LineBrowser browser_;
    std::unique_ptr<HotkeyService> hotkeys_;
    SessionSettings panel_;
    SessionEngines engines_;
    AdvancedSettingsContext advanced_;
    SingleTestDialog singleTestDialog_;
    SingleLatencyTest singleTest_;
};

bool ClientGui::signIn() {
    SignInSession session({state_, config_, client_, localizer_, converter_, settings_, secrets_, urls_, &mainWindow_,
                           mainView_, reminder_, accountForms_, [this](const QString& text) {
                               loadCatalog(state_, text);
                           }});
    return session.exec();
}

void ClientGui::connectMainWindow() {
    const auto onAction = [this](const char* name, auto handler) {
        if (auto* action = mainWindow_.findChild<QAction*>(QLatin1String(name)))
            QObject::connect(action, &QAction::triggered, &mainWindow_, handler);
    };
    onAction("N11", [this] { openRegistrationDialog(&mainWindow_, accountForms_); });
    onAction("N3", [this] { openTopUpDialog(&mainWindow_, accountForms_); });
    onAction("N4", [this] { openPasswordChangeDialog(&mainWindow_, accountForms_); });
    onAction("onechangeline", [this] { engines_.rotation.onechangelineClick(); });
    onAction("N17", [this] { singleTest_.cesuClick(); });
    const auto onButton = [this](const char* name, auto handler) {
        if (auto* button = mainWindow_.findChild<QAbstractButton*>(QLatin1String(name)))
            QObject::connect(button, &QAbstractButton::clicked, &mainWindow_, handler);
    };
    onButton("btn_speed", [this] { engines_.latencyTester.btnSpeedClick(); });
    onButton("cesu", [this] { singleTest_.cesuClick(); });
    onAction("N7", [this] {
        engines_.connection.trayExit();
        mainWindow_.close();
    });
    for (const char* opener : {"N15", "N16"})
        onAction(opener, [this] { openAdvancedSettingsDialog(&mainWindow_, advanced_); });
    for (const char* pane : {"web1", "web2"})
        mainWindow_.webPane(QLatin1String(pane))->openExternal = [this](const QString& address) {
            openExternal(mainView_, address);
        };
}

int ClientGui::run() {
    MainLifecycle lifecycle({state_, mainView_, shell_, localizer_, settings_, panel_, *hotkeys_, engines_.routes,
                             engines_.dns, engines_.network.journal.get(), &engines_.connection});
    if (engines_.network.recoverLeftovers().restoredAnything())
        lifecycle.reportRecoveredNetwork();
    if (!signIn()) {
        lifecycle.exitPath();
        return 0;
    }
    AdvancedSettings(advanced_).load();
    shell_.setTrayVisible(true);
    shell_.setTrayHint(mainWindow_.windowTitle());
    connectMainWindow();
    connectConnectionControls(mainWindow_, engines_.connection);
    connectLineBrowser(mainWindow_, browser_,
                       [this] { refreshCatalog(state_, client_, browser_, mainView_, localizer_); });
    if (auto* about = mainWindow_.findChild<QAction*>(QStringLiteral("N8")))
        QObject::connect(about, &QAction::triggered, &mainWindow_, [&lifecycle] { lifecycle.about(); });
    mainWindow_.closeRequest = [&lifecycle] {
        return lifecycle.closeRequest();
    };
    mainWindow_.closing = [&lifecycle] {
        lifecycle.exitPath();
        QCoreApplication::quit();
    };

    StartupSequence startup(
        {state_, config_, mainView_, shell_, localizer_, scheduler_, browser_, panel_, engines_.routes, engines_.dns});
    mainWindow_.show();
    startup.formShow();
    return QApplication::exec();
}

} // namespace

int runClientGui(const AppConfig& config) {
    QApplication::setQuitOnLastWindowClosed(false);
    ClientGui client(config);
    return client.run();
}

} // namespace qovane
