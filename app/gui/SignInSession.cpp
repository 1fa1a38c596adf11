/*
 * Assembles the sign-in window and drives it until the user signs in or closes it. The constructor
 * copies the context, builds the window, its views and the action adapter, and hands them to a
 * LoginFlow that does the actual sign-in. It then starts restoring remembered login choices and
 * connects the window's signals to the flow, the language switch and the account dialogs. exec()
 * blocks in the modal window, and its result is the account's signed-in flag, which the flow sets.
 */
#include "app/gui/SignInSession.h"

#include "core/config/AppConfig.h"
#include "core/i18n/LanguageSwitch.h"
#include "core/i18n/Localizer.h"
#include "core/ports/SecretProtector.h"
#include "engine/common/SessionState.h"
#include "engine/signin/LoginPreferences.h"
#include "ui/signin/AccountDialogs.h"

namespace qovane {

// The view members must come after window_ in declaration order, because they take window_ and
// view_. flow_ comes after every view and action it is given.
SignInSession::SignInSession(SignInContext context)
    : context_(context), window_(context.languageMode, context.converter), view_(&window_),
      loginView_(view_, context.urls, context.localizer),
      signedInView_(context.mainView, context.urls, context.localizer),
      actions_(&window_, context.mainWindow, context.languageMode, context.converter),
      flow_({context.account, context.service, context.config, context.client, context.localizer, context.settings,
             context.secrets, loginView_, signedInView_, actions_, context.reminder, context.loadLineList}) {
    const AppConfig& config = context_.config;
    // The banner and notice board pages are fixed paths under the service's page base URL.
    window_.setBannerUrl(config.page.baseUrl() + QLatin1String("/qvclient61032/top.htm"));
    window_.setNoticeBoardUrl(config.page.baseUrl() + QLatin1String("/qvclient61032/right.htm"));
    window_.setExternalOpener([this](const QString& address) { openExternal(address); });
    // The restore task starts before the window is shown; if the keyring answers at once, the
    // fields are already filled when exec() shows it.
    restorePreferences();
    connectWindow();
}

SignInSession::~SignInSession() = default;

// Blocks in the dialog's own event loop; signedIn is only true if the flow completed a sign-in
// before the window closed.
bool SignInSession::exec() {
    window_.exec();
    return context_.account.signedIn;
}

// With a keyring at hand the window is filled before it shows; a slow one fills it a moment later.
QCoro::Task<> SignInSession::restorePreferences() {
    // restoring_ hands out a ticket. The checks after each wait stop the task from touching a view
    // that a later event has taken over.
    const FlowTicket ticket = restoring_.start();
    co_await restoreLoginPreferences(
        loginView_, context_.settings, context_.secrets, [this](int index) { switchTo(index); }, ticket);
    if (ticket.cancelled())
        co_return;
    // Asked only after the remembered values are in place, so the warning appears over a filled
    // form.
    const bool protectable = co_await context_.secrets.isAvailable();
    if (ticket.cancelled())
        co_return;
    if (!protectable)
        loginView_.showStatus(
            context_.localizer.text(QStringLiteral("本机没有可用的密钥环，密码不会被记住"),
                                    QStringLiteral("No keyring is available: the password will not be "
                                                   "remembered")));
}

void SignInSession::connectWindow() {
    QObject::connect(&window_, &LoginWindow::loginRequested, &window_, [this] { flow_.signIn(); });
    // Closing the window abandons a sign-in still waiting for the service.
    QObject::connect(&window_, &QDialog::finished, &window_, [this] { flow_.cancel(); });
    QObject::connect(&window_, &LoginWindow::languageChosen, &window_, [this](int index) { switchTo(index); });
    QObject::connect(&window_, &LoginWindow::languageDoubleClicked, &window_, [this] {
        // A double click moves the list to the index that indexAfterDoubleClick derives from the
        // current one, then switches the interface to it.
        const int index = indexAfterDoubleClick(loginView_.languageIndex());
        loginView_.selectLanguage(index);
        switchTo(index);
    });
    QObject::connect(&window_, &LoginWindow::registrationRequested, &window_,
                     [this] { openRegistrationDialog(&window_, context_.accountForms); });
    QObject::connect(&window_, &LoginWindow::topUpRequested, &window_,
                     [this] { openTopUpDialog(&window_, context_.accountForms); });
    QObject::connect(&window_, &LoginWindow::chatRequested, &window_,
                     [this] { openExternal(context_.config.chatUrl); });
}

void SignInSession::switchTo(int index) {
    // Updates the shared language mode and relabels the window's actions for the new mode.
    switchLanguage(index, context_.languageMode, [this](int mode) { actions_.relabel(mode); });
}

void SignInSession::openExternal(const QString& address) {
    // Every external link from the sign-in window opens through the login view.
    loginView_.openWebPage(address);
}

} // namespace qovane
