#pragma once

#include <QString>

namespace qovane {

// What the user typed and chose in the sign-in window, as it stands when asked.
struct SignInRequest {
    // As typed: emptiness is judged on these, the service gets them trimmed.
    QString userName;
    QString password;
    bool rememberPassword = false;
    bool redialAfterDrop = false;
    // Entry of the language list; -1 when none is selected.
    int languageIndex = -1;
};

enum class LoginField { UserName, Password };

// The sign-in window as the sign-in engine sees it: what happened, told in typed calls, and the
// user's input as values.
class LoginView {
public:
    virtual ~LoginView() = default;

    virtual SignInRequest request() const = 0;

    // The remembered choices, put back one by one as they are read.
    virtual void showRememberPassword(bool remember) = 0;
    virtual void fillUserName(const QString& name) = 0;
    virtual void fillPassword(const QString& password) = 0;
    virtual void selectLanguage(int index) = 0;
    // The entry the list shows after `selectLanguage`; -1 when there is none.
    virtual int languageIndex() const = 0;

    // The status strip: a progress text is shown in red while the service is asked.
    virtual void showProgress(const QString& text) = 0;
    virtual void showStatus(const QString& text) = 0;
    virtual void hideStatus() = 0;

    virtual void showWarning(const QString& text) = 0;
    virtual void showNotice(const QString& text) = 0;
    virtual void focus(LoginField field) = 0;
    // Fields and buttons stay locked while the service is asked, so a second click cannot start
    // a second sign-in inside the first one's wait.
    virtual void lockWhileBusy(bool locked) = 0;

    // Hands a web address to the browser; anything else is refused with a message here.
    virtual void openWebPage(const QString& address) = 0;
};

// What the main window learns from a successful sign-in.
class SignedInView {
public:
    virtual ~SignedInView() = default;

    virtual void showAccount(const QString& accountLine, const QString& connectionStatus, const QString& localIp) = 0;
    virtual void selectFirstRouteType() = 0;
    // Hands a web address to the browser; anything else is refused with a message here.
    virtual void openWebPage(const QString& address) = 0;
};

} // namespace qovane
