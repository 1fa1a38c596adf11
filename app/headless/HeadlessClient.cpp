/*
 * Runs the client without windows, driving the same engines as the windowed client through
 * HeadlessView objects that report to a text stream. It signs in with the options' credentials,
 * then loads settings and performs startup. After that it optionally picks a region and line,
 * applies panel settings, lists lines, measures latency and stays connected. The work is one
 * coroutine started from the event loop; its end calls QCoreApplication::exit with a headlessExit
 * code, and any exception is carried out of the loop and thrown again.
 */
#include "app/headless/HeadlessClient.h"

#include "adapters/qt/QtScheduler.h"
#include "app/DesktopAdapters.h"
#include "app/HotkeyAdapter.h"
#include "app/SessionEngines.h"
#include "app/TerminationSignal.h"
#include "app/headless/Completion.h"
#include "app/headless/HeadlessBrowserView.h"
#include "app/headless/HeadlessDesktop.h"
#include "app/headless/HeadlessView.h"
#include "core/config/AppConfig.h"
#include "core/i18n/CaptionTable.h"
#include "core/i18n/LanguageSwitch.h"
#include "core/i18n/Localizer.h"
#include "engine/common/ServiceClient.h"
#include "engine/common/SessionState.h"
#include "engine/lines/LineBrowser.h"
#include "engine/lines/LineCatalog.h"
#include "engine/network/AdvancedSettings.h"
#include "engine/session/MainLifecycle.h"
#include "engine/session/StartupSequence.h"
#include "engine/settings/SessionSettings.h"
#include "engine/signin/LoginFlow.h"
#include "engine/signin/LoginPreferences.h"
#include "engine/signin/LoginWindowActions.h"
#include "engine/signin/VersionReminder.h"
#include "ui/lines/NamedLineChoiceView.h"
#include "ui/main/NamedSettingsPanelView.h"
#include "ui/signin/NamedLoginView.h"

#include <QCoreApplication>
#include <QTimer>

#include <QCoroTask>

#include <algorithm>
#include <exception>

namespace qovane {
namespace {

// Stands in for the sign-in window's dialogs. The update question is answered from the options,
// and relabelling and closing do nothing.
class HeadlessLoginActions : public LoginWindowActions {
public:
    explicit HeadlessLoginActions(bool acceptUpdate) : acceptUpdate_(acceptUpdate) {}
    void relabel(int) override {}
    UpdatePromptAnswer askForUpdate() override {
        return acceptUpdate_ ? UpdatePromptAnswer::Download : UpdatePromptAnswer::Later;
    }
    void closeSignIn(bool) override {}

private:
    bool acceptUpdate_;
};

// "en" maps to 1 and "tw" to 2. Any other text, including an unknown code, falls back to 0, the
// list's first entry.
int languageIndexOf(const QString& language) {
    if (language == QLatin1String("en"))
        return 1;
    if (language == QLatin1String("tw"))
        return 2;
    return 0;
}

// MissingInput and Cancelled share the usage code, as does any value not listed in the switch.
int exitCodeOf(LoginOutcome outcome) {
    switch (outcome) {
    case LoginOutcome::SignedIn:
        return headlessExit::signedIn;
    case LoginOutcome::Refused:
        return headlessExit::refused;
    case LoginOutcome::NoAnswer:
        return headlessExit::noAnswer;
    case LoginOutcome::EndedByUpdate:
        return headlessExit::endedByUpdate;
    case LoginOutcome::MissingInput:
    case LoginOutcome::Cancelled:
        break;
    }
    return headlessExit::usage;
}

// Everything a headless run keeps, in the order it is needed.
class HeadlessClient {
public:
    // mainWindow_ fills both the main-view and the shell roles. The engines' route-type callback
    // is left empty.
    HeadlessClient(const AppConfig& config, const HeadlessOptions& options, QTextStream& out)
        : config_(config), options_(options), out_(out), desktop_(makeDesktopAdapters(config)),
          localizer_(state_.languageMode, *desktop_.converter), client_(config.charset), settings_(*desktop_.settings),
          loginWindow_(out), mainWindow_(out), lineChoice_(mainWindow_), actions_(options.acceptUpdate),
          reminder_(state_.service, scheduler_, mainWindow_, localizer_),
          browser_({state_.lines, config_, lineChoice_, browserView_, settings_, clipboard_, localizer_}),
          hotkeys_(makeHotkeyService()), panel_({state_, panelView_, settings_, *hotkeys_, localizer_,
                                                 [this](bool keep) {
                                                     engines_.lockoutChosen(keep);
                                                 }}),
          engines_({state_,
                    config_,
                    scheduler_,
                    localizer_,
                    client_,
                    mainWindow_,
                    mainWindow_,
                    panel_,
                    browser_,
                    browserView_,
                    *hotkeys_,
                    {}}) {
        state_.appDir = QCoreApplication::applicationDirPath() + QLatin1Char('/');
        // Puts the panel's initial values into the view before anything is loaded, so the later
        // settings load starts from the same state as the window.
        showPanelDesign();
    }

    // Ends the application's event loop with the run's exit code once the run is over. A failure
    // would be lost inside the task and leave the loop running, so it ends the loop too and is
    // thrown again from there.
    QCoro::Task<> runToExit() {
        // If run() throws, the 0 remains, but the stored failure is thrown again from
        // runHeadlessClient, so the code is never reported.
        int exitCode = 0;
        try {
            exitCode = co_await run();
        } catch (...) {
            failure_ = std::current_exception();
        }
        // Stops the loop that runHeadlessClient entered; that loop's exec() returns this code.
        QCoreApplication::exit(exitCode);
    }
    void rethrowFailure() const {
        // Called after the loop has ended, so the failure surfaces on the caller's stack.
        if (failure_)
            std::rethrow_exception(failure_);
    }

private:
    QCoro::Task<int> run() {
        // Leftovers are restored before sign-in, just as in the windowed client.
        if (engines_.network.recoverLeftovers().restoredAnything())
            lifecycle().reportRecoveredNetwork();
        if (engines_.adoptKeptLockout())
            lifecycle().reportKeptLockout();
        const LoginOutcome outcome = co_await signIn();
        if (outcome != LoginOutcome::SignedIn)
            co_return exitCodeOf(outcome);
        // Advanced settings are only loaded after a successful sign-in.
        AdvancedSettings({state_, settings_, localizer_,
                          [this] {
                              engines_.dns.restoreLocalDns();
                          }})
            .load();
        co_await startUp();
        // The && stops at the first failure. For example, a region name that isn't found makes
        // pickLine false, so the panel options are never applied and no list, ping or connect
        // happens; the exit path below still runs.
        const int exitCode = pickLine() && applyPanelOptions() ? headlessExit::signedIn : headlessExit::usage;
        if (exitCode == headlessExit::signedIn && options_.listLines)
            listLines();
        if (exitCode == headlessExit::signedIn && options_.ping)
            co_await measureLatency();
        if (exitCode == headlessExit::signedIn && options_.connect)
            co_await stayConnected();
        // Reached on every signed-in path, including usage errors and a finished connection.
        lifecycle().exitPath();
        engines_.finishWithHelper();
        co_return exitCode;
    }

    // Built anew on each call from the same shared state. None of the objects it references are
    // owned by it.
    MainLifecycle lifecycle() {
        return MainLifecycle({state_, mainWindow_, lineChoice_, mainWindow_, localizer_, settings_, panel_, *hotkeys_,
                              engines_.routes, engines_.dns, engines_.network.journal.get(), &engines_.connection});
    }
    QCoro::Task<LoginOutcome> signIn();
    QCoro::Task<> startUp();
    bool pickLine();
    void showPanelDesign();
    bool applyPanelOptions();
    void listLines();
    QCoro::Task<> measureLatency();
    QCoro::Task<> stayConnected();

    const AppConfig& config_;
    const HeadlessOptions& options_;
    QTextStream& out_;
    SessionState state_;
    QtScheduler scheduler_;
    DesktopAdapters desktop_;
    const Localizer localizer_;
    const ServiceClient client_;
    SettingsStore& settings_;
    SecretProtector& secrets_ = *desktop_.secrets;
    HeadlessUrlOpener urls_;
    HeadlessClipboard clipboard_;
    HeadlessView loginWindow_;
    HeadlessView mainWindow_;
    NamedSettingsPanelView panelView_{mainWindow_};
    HeadlessBrowserView browserView_;
    NamedLineChoiceView lineChoice_;
    HeadlessLoginActions actions_;
    VersionReminder reminder_;
    LineBrowser browser_;
    std::unique_ptr<HotkeyService> hotkeys_;
    SessionSettings panel_;
    SessionEngines engines_;
    std::exception_ptr failure_;
};

QCoro::Task<LoginOutcome> HeadlessClient::signIn() {
    const auto switchTo = [this](int index) {
        // Nothing to relabel without a window.
        switchLanguage(index, state_.languageMode, [](int) {});
    };
    NamedLoginView loginView(loginWindow_, urls_, localizer_);
    NamedSignedInView signedInView(mainWindow_, urls_, localizer_);
    loginView.selectLanguage(0); // as the sign-in window's list starts
    FlowSlot restoring;
    // The restore is awaited before the options are filled, so a user name, password or language
    // given on the command line overrides the remembered one.
    QCoro::Task<> restore = restoreLoginPreferences(loginView, settings_, secrets_, switchTo, restoring.start());
    co_await restore;
    // Filled unconditionally, so the option's user name replaces any remembered one, even when the
    // option is empty.
    loginView.fillUserName(options_.userName);
    if (options_.password)
        loginView.fillPassword(*options_.password);
    if (!options_.language.isEmpty()) {
        loginView.selectLanguage(languageIndexOf(options_.language));
        switchTo(languageIndexOf(options_.language));
    }
    // login is a local in this frame. The flow's task is awaited before returning, so the flow
    // outlives it.
    LoginFlow login({state_.account, state_.service, config_, client_, localizer_, settings_, secrets_, loginView,
                     signedInView, actions_, reminder_, [this](const QString& text) {
                         loadCatalog(state_, text);
                     }});
    QCoro::Task<LoginOutcome> signingIn = login.signIn();
    co_return co_await signingIn;
}

QCoro::Task<> HeadlessClient::startUp() {
    // startup is local and windowShown() is awaited here, so it finishes its work before this
    // frame, and startup with it, goes away.
    StartupSequence startup({state_, config_, lineChoice_, mainWindow_, localizer_, scheduler_, browser_, panel_,
                             engines_.routes, engines_.dns, [this] {
                                 return mainWindow_.currentIndex(QStringLiteral("routetype"));
                             }});
    co_await startup.windowShown();
}

// Clicks the named region's title and the named line's row, as a user would; an unknown name
// is a usage error.
bool HeadlessClient::pickLine() {
    if (!options_.region.isEmpty()) {
        // indexOf yields -1 for a title that isn't present, which is then reported as a usage
        // error.
        const int region = int(browserView_.regionTitles().indexOf(options_.region));
        if (region < 0) {
            mainWindow_.showMessage(MessageKind::Warning, QStringLiteral("no region named ") + options_.region);
            return false;
        }
        browser_.regionClicked(region);
    }
    if (!options_.line.isEmpty()) {
        const auto& rows = browserView_.rows();
        // Takes the first row whose name matches exactly.
        const auto row = std::find_if(rows.begin(), rows.end(), [this](const LineRow& candidate) {
            return candidate.record.name == options_.line;
        });
        if (row == rows.end()) {
            mainWindow_.showMessage(MessageKind::Warning, QStringLiteral("no line named ") + options_.line);
            return false;
        }
        // Focusing the row and then reporting a tree click is what the browser reads as the user
        // choosing that line.
        browserView_.focusRow(row->id);
        browser_.treeClicked();
    }
    return true;
}

// The session settings panel as the main window shows it before anything is loaded.
void HeadlessClient::showPanelDesign() {
    mainWindow_.setText(QStringLiteral("acltime"), QStringLiteral("180"));
    mainWindow_.setText(QStringLiteral("redialtime"), QStringLiteral("30"));
    QStringList keys;
    // Offers every hotkey name and selects the first one.
    for (const QLatin1String name : kHotkeyNames)
        keys.append(name);
    mainWindow_.setItems(QStringLiteral("shortcutname"), keys);
    mainWindow_.setCurrentIndex(QStringLiteral("shortcutname"), 0);
    mainWindow_.setChecked(QStringLiteral("rb_lp2p"), true);
    mainWindow_.setChecked(QStringLiteral("sCheckBox1"), true);
}

// Sets the panel as a user would, then checks and saves it the same way; settings the panel
// refuses are a usage error (its message says why).
bool HeadlessClient::applyPanelOptions() {
    const PanelOptions& panel = options_.panel;
    // With no panel option given, nothing is set and nothing is saved.
    if (!panel.any())
        return true;
    // Ticks the feature's checkbox and writes the seconds into its field; an absent option leaves
    // both untouched.
    const auto setInterval = [this](const char* check, const char* field, const std::optional<QString>& seconds) {
        if (!seconds)
            return;
        mainWindow_.setChecked(QLatin1String(check), true);
        mainWindow_.setText(QLatin1String(field), *seconds);
    };
    setInterval("aclcheck", "acltime", panel.autoChangeSeconds);
    setInterval("redialcheck", "redialtime", panel.redialSeconds);
    if (panel.hotkey) {
        mainWindow_.setChecked(QStringLiteral("shortcutkeycheck"), true);
        // A hotkey name not in the list yields index -1, and that value is passed on as it is.
        mainWindow_.setCurrentIndex(QStringLiteral("shortcutname"),
                                    int(mainWindow_.items(QStringLiteral("shortcutname")).indexOf(*panel.hotkey)));
    }
    if (panel.cleanCache)
        mainWindow_.setChecked(QStringLiteral("acldelcheck"), true);
    if (panel.lockout)
        mainWindow_.setChecked(QStringLiteral("stoplocalcheck"), true);
    if (!panel_.checkSettings()) {
        // Back to what was stored, so the exit path saves nothing of the refused settings.
        panel_.loadSettings();
        return false;
    }
    // Saved here so the choice persists; applying the panel is all a run needs to change it.
    panel_.saveSettings();
    return true;
}

void HeadlessClient::listLines() {
    // Without a parsed catalog, nothing is printed.
    if (!state_.lines.catalog)
        return;
    for (const QString& region : state_.lines.catalog->regions()) {
        // One tab-separated line per record, prefixed with "row: " and the region name.
        for (const LineRecord& record : buildRegionRecords(*state_.lines.catalog, region, config_.protocol.scramble)) {
            out_ << QStringList{QStringLiteral("row: ") + region,
                                record.name,
                                record.ip,
                                record.onlinerate,
                                record.marknum,
                                record.l2tpstatus,
                                record.mode,
                                record.modekey}
                        .join(QLatin1Char('\t'))
                 << '\n';
        }
    }
    out_.flush();
}

// One pass of the batch latency test over the tree's rows, printed in the order it sorted them.
QCoro::Task<> HeadlessClient::measureLatency() {
    Completion measured;
    // The tester calls the finisher when its single pass ends; the Completion lets the wait pass
    // at once if that happens before the co_await.
    engines_.latencyTester.measureOnce(measured.finisher());
    co_await measured;
    // Printed in the browser's current row order, which the test may have re-sorted.
    for (const LineRow& row : browser_.rows())
        out_ << QStringLiteral("ping: %1\t%2\t%3").arg(row.record.name, row.record.delay).arg(row.record.losttimes)
             << '\n';
    out_.flush();
}

// Connects as the connect button does and keeps the session until SIGINT or SIGTERM, which end it
// the way the tray's exit does: the session end report first, then the exit path.
QCoro::Task<> HeadlessClient::stayConnected() {
    mainWindow_.setText(QString(), localizer_.text(applicationTitleSimplified, applicationTitleEnglish));
    // Mode 1 selects PPTP and any other non-zero value selects L2TP; 0 keeps the mode that startup
    // chose.
    if (options_.mode != 0) {
        const bool pptp = options_.mode == 1;
        engines_.connectionView.chooseMode(pptp ? DialProtocol::Pptp : DialProtocol::L2tp);
        pptp ? engines_.connection.pptpModeChosen() : engines_.connection.l2tpModeChosen();
    }
    engines_.connectionView.chooseStrongEncryption(options_.strongEncryption);
    // A signal that comes while the connect flow still waits is kept for the wait below.
    Completion terminated;
    // The signal handler lives until this coroutine ends, so a signal that arrives at any point
    // during the connect is caught.
    TerminationSignal termination(terminated.finisher());
    engines_.connection.connectClicked(engines_.connectionView.connectRequest());
    co_await terminated;
    // Ended here rather than in the signal's handler, so the session end report can be waited for.
    QCoro::Task<> ending = engines_.connection.trayExit();
    co_await ending;
}

} // namespace

int runHeadlessClient(const AppConfig& config, const HeadlessOptions& options, QTextStream& out) {
    // client lives on this frame until the loop has ended and the failure has been checked.
    HeadlessClient client(config, options, out);
    QCoro::Task<> running;
    // Started from the event loop, so that its exit, however early, ends a loop that runs.
    QTimer::singleShot(0, QCoreApplication::instance(), [&] { running = client.runToExit(); });
    // Returns the code that runToExit passes to QCoreApplication::exit.
    const int exitCode = QCoreApplication::exec();
    client.rethrowFailure();
    return exitCode;
}

} // namespace qovane
