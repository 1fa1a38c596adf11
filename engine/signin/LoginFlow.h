#pragma once

#include "engine/signin/LoginView.h"

#include <QString>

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
    Busy,          // a sign-in was already running
};

// The sign-in (the login button, Enter in either field): network check, update decision,
// account check, preferences, first line list. Refusals leave the window open for another try;
// success and the update decision close it.
class LoginFlow {
public:
    explicit LoginFlow(LoginContext context);

    LoginOutcome signIn();

private:
    LoginOutcome runSignIn();
    bool checkFields(const SignInRequest& request);
    bool runNetworkCheck();
    void takeNetworkCheck(const NetworkCheckRecord& record);
    bool updateEndsSignIn();
    QString checkAccount(const QString& userName, const QString& password);
    LoginOutcome judgeAccountAnswer(const QString& answer);
    void completeSignIn(const QString& userName, const QString& password, const QString& answer);
    void saveSignInPreferences();
    void refuse(const QString& simplified, const QString& english);

    LoginContext context_;
    bool running_ = false;
    std::optional<LoginField> focusAfterwards_;
};

} // namespace qovane
