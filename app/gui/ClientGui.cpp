#include "app/gui/ClientGui.h"

#include "app/DialAdapters.h"
#include "app/HotkeyAdapter.h"
#include "app/MainLifecycle.h"
#include "app/MainWindow.h"
#include "app/MainWindowShell.h"
#include "app/NetworkAdapters.h"
#include "app/SessionSettings.h"
#include "app/SessionState.h"
#include "app/StartupSequence.h"
#include "app/config/AppConfig.h"
#include "app/gui/ConnectionWiring.h"
#include "app/gui/LineBrowserWiring.h"
#include "app/gui/SignInSession.h"
#include "app/i18n/CaptionTable.h"
#include "app/i18n/Localizer.h"
#include "app/util/ResolveHost.h"
#include "app/view/WebAddress.h"
#include "app/view/WebPane.h"
#include "app/view/WidgetControlView.h"
#include "dial/ConnectionEngine.h"
#include "lines/CatalogRefresh.h"
#include "lines/LatencyTester.h"
#include "lines/LineBrowser.h"
#include "lines/LineCatalog.h"
#include "lines/QtLineBrowserView.h"
#include "lines/SingleLatencyTest.h"
#include "lines/SingleTestDialog.h"
#include "lines/ThreadedLatencyWorkers.h"
#include "netcfg/AdvancedSettings.h"
#include "netcfg/AdvancedSettingsDialog.h"
#include "netcfg/DnsManager.h"
#include "netcfg/RouteEngine.h"
#include "platform/linux/FileSettingsStore.h"
#include "platform/linux/KeychainSecretProtector.h"
#include "platform/linux/LinuxMachineIdentity.h"
#include "platform/linux/OpenCcConverter.h"
#include "platform/qt/DesktopClipboard.h"
#include "platform/qt/DesktopUrlOpener.h"
#include "platform/qt/QtScheduler.h"
#include "service/AccountDialogs.h"
#include "service/AccountFormContext.h"
#include "service/ServiceClient.h"
#include "service/VersionReminder.h"
#include "supervise/IpRotation.h"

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
          shell_(mainWindow_),
          reminder_(state_, scheduler_, shell_, localizer_), accountForms_{state_, config_, client_, localizer_,
                                                                           machine_},
          browserView_(*mainWindow_.regionBar(), *mainWindow_.lineTree()),
          browser_({state_, config_, mainView_, browserView_, settings_, clipboard_, localizer_}),
          hotkeys_(makeHotkeyService()), panel_({state_, mainView_, settings_, *hotkeys_, localizer_}),
          network_(makeNetworkAdapters(config)),
          routes_({state_, *network_.routes, [this] { return mainView_.currentIndex(QStringLiteral("routetype")); },
                   resolveHostIpv4, network_.journal.get()}),
          dns_({state_, *network_.routes, *network_.dns,
                [this] { return dial_.dialer->clientAddress(state_.rasConnHandle); }, network_.journal.get()}),
          advanced_({state_, settings_, localizer_,
                     [this] {
                         dns_.restoreLocalDns();
                     }}),
          dial_(makeDialAdapters(config, scheduler_, *network_.routes)),
          connection_({state_,
                       config_.protocol,
                       mainView_,
                       shell_,
                       localizer_,
                       scheduler_,
                       *dial_.dialer,
                       *dial_.services,
                       *dial_.browserCleaner,
                       panel_,
                       routes_,
                       dns_,
                       [this](ServiceRequest request, const QList<QString>& values) {
                           return client_.post(request, state_.mainHost, state_.languageMode, values);
                       },
                       [this] { return browserView_.focusedRow(); },
                       {}}),
          rotation_(
              {state_, mainView_, localizer_, scheduler_, *dial_.browserCleaner, connection_, browser_, browserView_}),
          singleTestDialog_(&mainWindow_),
          latencyTester_({state_, mainView_, browser_, scheduler_, *network_.echo, latencyWorkers_, localizer_}),
          singleTest_({state_, mainView_, singleTestDialog_, scheduler_, *network_.echo, latencyWorkers_, localizer_,
                       config_.protocol.scramble}) {
        dial_.services->enableDebugPrivilege();
        hotkeys_->setPressedHandler([this](int id) { rotation_.hotKeyDown(id); });
        connection_.setLatencyTestStop([this] { latencyTester_.stopBatchTest(); });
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
    MainWindowShell shell_;
    VersionReminder reminder_;
    AccountFormContext accountForms_;
    DesktopClipboard clipboard_;
    QtLineBrowserView browserView_;
    LineBrowser browser_;
    std::unique_ptr<HotkeyService> hotkeys_;
    SessionSettings panel_;
    NetworkAdapters network_;
    RouteEngine routes_;
    DnsManager dns_;
    AdvancedSettingsContext advanced_;
    DialAdapters dial_;
    ConnectionEngine connection_;
    IpRotation rotation_;
    // Outlives the two tests below, so an echo still under way never finds them gone.
    ThreadedLatencyWorkers latencyWorkers_;
    SingleTestDialog singleTestDialog_;
    LatencyTester latencyTester_;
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
    onAction("onechangeline", [this] { rotation_.onechangelineClick(); });
    onAction("N17", [this] { singleTest_.cesuClick(); });
    const auto onButton = [this](const char* name, auto handler) {
        if (auto* button = mainWindow_.findChild<QAbstractButton*>(QLatin1String(name)))
            QObject::connect(button, &QAbstractButton::clicked, &mainWindow_, handler);
    };
    onButton("btn_speed", [this] { latencyTester_.btnSpeedClick(); });
    onButton("cesu", [this] { singleTest_.cesuClick(); });
    onAction("N7", [this] {
        connection_.trayExit();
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
    MainLifecycle lifecycle({state_, mainView_, shell_, localizer_, settings_, panel_, *hotkeys_, routes_, dns_,
                             network_.journal.get(), &connection_});
    if (network_.recoverLeftovers().restoredAnything())
        lifecycle.reportRecoveredNetwork();
    if (!signIn()) {
        lifecycle.exitPath();
        return 0;
    }
    AdvancedSettings(advanced_).load();
    shell_.setTrayVisible(true);
    shell_.setTrayHint(mainWindow_.windowTitle());
    connectMainWindow();
    connectConnectionControls(mainWindow_, connection_);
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
        {state_, config_, mainView_, shell_, localizer_, scheduler_, browser_, panel_, routes_, dns_});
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
