#pragma once

#include "engine/common/FlowSlot.h"
#include "engine/signin/LoginView.h"

#include <QByteArray>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace qovane {

class LoginWindowActions;
class Localizer;
class SecretProtector;
class ServiceClient;
class SettingsStore;
class VersionReminder;
struct AppConfig;
struct NetworkCheckRecord;
struct ServiceAnnouncement;
struct SignedInAccount;

// Everything the sign-in needs; all must outlive the flow.
struct LoginContext {
    SignedInAccount& account;
    ServiceAnnouncement& service;
    const AppConfig& config;
    const ServiceClient& client;
    const Localizer& localizer;
    SettingsStore& settings;
    SecretProtector& secrets;
    LoginView& loginWindow;
    SignedInView& mainWindow;
    LoginWindowActions& actions;
    VersionReminder& reminder;
    // Makes the downloaded line list the session's catalogue (an empty text: no lines).
    std::function<void(const QString& lineListText)> loadLineList;
};

enum class LoginOutcome {
    SignedIn,
    MissingInput,  // a field was empty; nothing was sent
    Refused,       // the service refused the account ("error", "expire", "useup")
    NoAnswer,      // the service did not answer
    EndedByUpdate, // the update decision closed the sign-in
    Cancelled,     // a newer sign-in, cancel() or the flow's end stopped it; it changed nothing more
};

// The service's verdict on an account check. "error", "expire" and "useup", exactly, refuse the
// account; any other text is the account's own text and signs it in; the empty text is no answer.
enum class AccountVerdict { NoAnswer, SignedIn, WrongCredentials, Expired, UsedUp };
AccountVerdict accountVerdictOf(const QString& answer);

// The sign-in (the login button, Enter in either field): network check, update decision,
// account check, preferences, first line list. Refusals leave the window open for another try;
// success and the update decision close it. The service is waited for while the event loop
// runs on; a sign-in that is cancelled meanwhile (a newer one, cancel(), the flow destroyed)
// touches nothing after its wait: no window, no settings, no message.
class LoginFlow {
public:
    explicit LoginFlow(LoginContext context);

    QCoro::Task<LoginOutcome> signIn();
    // Stops the running sign-in where it waits; the windows stay as they are.
    void cancel() { slot_.cancel(); }

private:
    QCoro::Task<LoginOutcome> runSignIn(FlowTicket ticket);
    bool checkFields(const SignInRequest& request);
    QCoro::Task<bool> runNetworkCheck(FlowTicket ticket);
    void takeNetworkCheck(const NetworkCheckRecord& record);
    bool updateEndsSignIn();
    QCoro::Task<QString> checkAccount(FlowTicket ticket, QString userName, QString password);
    LoginOutcome judgeAccountAnswer(const QString& answer);
    QCoro::Task<bool> completeSignIn(FlowTicket ticket, QString userName, QString password, QString answer);
    void saveSignInPreferences(const SignInRequest& choices, const std::optional<QByteArray>& protectedPassword);
    void refuse(const QString& simplified, const QString& english);
    void showPoorNetwork();

    LoginContext context_;
    std::optional<LoginField> focusAfterwards_;
    FlowSlot slot_;
};

} // namespace qovane
