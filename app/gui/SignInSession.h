#pragma once

#include "engine/signin/LoginFlow.h"
#include "ui/common/WidgetControlView.h"
#include "ui/signin/LoginWindow.h"
#include "ui/signin/NamedLoginView.h"
#include "ui/signin/QtLoginWindowActions.h"

class QWidget;

namespace qovane {

class TraditionalConverter;
class UrlOpener;
struct AccountFormContext;
struct ServiceAnnouncement;
struct SignedInAccount;

// What the sign-in window and its sign-in need; all must outlive the session.
struct SignInContext {
    // The interface language, which the language list switches.
    int& languageMode;
    SignedInAccount& account;
    ServiceAnnouncement& service;
    const AppConfig& config;
    const ServiceClient& client;
    const Localizer& localizer;
    const TraditionalConverter& converter;
    SettingsStore& settings;
    SecretProtector& secrets;
    UrlOpener& urls;
    QWidget* mainWindow;
    ControlView& mainView;
    VersionReminder& reminder;
    AccountFormContext& accountForms;
    std::function<void(const QString& lineListText)> loadLineList;
};

// The sign-in window put together: restores the remembered choices, connects the window's
// buttons and language list to the engine, and runs modally until signed in or cancelled.
class SignInSession {
public:
    explicit SignInSession(SignInContext context);
    ~SignInSession();

    // Shows the window modally; true once signed in.
    bool exec();

    LoginWindow& window() { return window_; }
    WidgetControlView& view() { return view_; }

private:
    QCoro::Task<> restorePreferences();
    void connectWindow();
    void switchTo(int index);
    void openExternal(const QString& address);

    SignInContext context_;
    LoginWindow window_;
    WidgetControlView view_;
    NamedLoginView loginView_;
    NamedSignedInView signedInView_;
    QtLoginWindowActions actions_;
    LoginFlow flow_;
    FlowSlot restoring_;
};

} // namespace qovane
