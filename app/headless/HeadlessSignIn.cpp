/*
 * Signs in without windows. It builds the session's services around two HeadlessView objects,
 * which print what the sign-in and main windows would show, fills the sign-in fields first from
 * remembered preferences and then from the options, and runs LoginFlow. Only a successful sign-in
 * goes on to StartupSequence, whose end is awaited in a local event loop, and then to
 * MainLifecycle's exit path. Every other outcome is mapped to a headlessExit code and returned at
 * once.
 */
#include "app/headless/HeadlessSignIn.h"

#include "app/MainLifecycle.h"
#include "app/SessionState.h"
#include "app/StartupSequence.h"
#include "app/config/AppConfig.h"
#include "app/headless/HeadlessView.h"
#include "app/i18n/LanguageSwitch.h"
#include "app/i18n/Localizer.h"
#include "platform/emulated/RecordingUrlOpener.h"
#include "platform/linux/FileSettingsStore.h"
#include "platform/linux/KeychainSecretProtector.h"
#include "platform/linux/OpenCcConverter.h"
#include "platform/qt/QtScheduler.h"
#include "service/LoginFlow.h"
#include "service/LoginPreferences.h"
#include "service/LoginWindowActions.h"
#include "service/ServiceClient.h"
#include "service/VersionReminder.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace qovane {
namespace {

// Stands in for the sign-in window's own actions: relabelling and closing do nothing, and the
// update prompt is answered from the flag fixed at construction, Download when true and Later
// otherwise.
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

// Maps the language option to its position in the "lang" list, e.g. "tw" gives 2; "zh", the empty
// string and anything else give 0.
int languageIndexOf(const QString& language) {
    if (language == QLatin1String("en"))
        return 1;
    if (language == QLatin1String("tw"))
        return 2;
    return 0;
}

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
    // MissingInput and Busy have no code of their own and fall through to the usage code after the
    // switch.
    case LoginOutcome::MissingInput:
    case LoginOutcome::Busy:
        break;
    }
    return headlessExit::usage;
}

} // namespace

int runHeadlessSignIn(const AppConfig& config, const HeadlessOptions& options, QTextStream& out) {
    SessionState state;
    state.appDir = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    QtScheduler scheduler;
    OpenCcConverter converter;
    const Localizer localizer(state.languageMode, converter);
    const ServiceClient client(config.charset);
    FileSettingsStore settings(FileSettingsStore::defaultPaths(config.platform.settingsDir));
    KeychainSecretProtector secrets;
    RecordingUrlOpener urls;
    HeadlessView loginWindow(out);
    HeadlessView mainWindow(out);
    HeadlessLoginActions actions(options.acceptUpdate);
    VersionReminder reminder(state, scheduler, mainWindow, localizer);

    const auto switchTo = [&](int index) { switchLanguage(index, state.languageMode, [](int) {}); };
    loginWindow.setCurrentIndex(QStringLiteral("lang"), 0); // as the sign-in window's list starts
    // Remembered preferences are restored before the options are applied, so a user name, password
    // or language given on the command line overwrites them; switchTo lets a restored language
    // take effect at once.
    restoreLoginPreferences(loginWindow, settings, secrets, switchTo);
    loginWindow.setText(QStringLiteral("edt_user"), options.userName);
    // Without a password option the field keeps whatever restoreLoginPreferences put there.
    if (options.password)
        loginWindow.setText(QStringLiteral("edt_pass"), *options.password);
    if (!options.language.isEmpty()) {
        // Both the list selection and the active language mode are set, so the index a later read
        // of "lang" sees matches the language the texts are localised in.
        loginWindow.setCurrentIndex(QStringLiteral("lang"), languageIndexOf(options.language));
        switchTo(languageIndexOf(options.language));
    }

    QString lineListText;
    LoginFlow login({state, config, client, localizer, settings, secrets, urls, loginWindow, mainWindow, actions,
                     reminder, [&](const QString& text) { lineListText = text; }});
    const LoginOutcome outcome = login.signIn();
    if (outcome != LoginOutcome::SignedIn)
        return exitCodeOf(outcome);

    // mainWindow is passed for both views the sequence takes, since HeadlessView implements
    // ControlView and ShellView.
    StartupSequence startup({state, config, mainWindow, mainWindow, localizer, scheduler});
    QEventLoop untilStarted;
    // finished is wired before formShow starts the sequence; formShow returns before the sequence
    // is done, and the nested loop runs the scheduler's timers until finished quits it.
    startup.finished = [&] { untilStarted.quit(); };
    startup.formShow();
    untilStarted.exec();

    MainLifecycle lifecycle({state, mainWindow, mainWindow, localizer, settings});
    // The exit path runs on the same state, main view and settings store used at sign-in, so a
    // headless run ends the way the windowed client does.
    lifecycle.exitPath();
    return headlessExit::signedIn;
}

} // namespace qovane
