#pragma once

#include "engine/signin/LoginView.h"

namespace qovane {

class ControlView;
class Localizer;
class UrlOpener;

// The sign-in window's typed view over its controls, reached by object name: the windowed
// client passes the window's widgets, headless mode its printing view, tests a recorder.
class NamedLoginView : public LoginView {
public:
    // All must outlive the view.
    NamedLoginView(ControlView& window, UrlOpener& urls, const Localizer& localizer);

    SignInRequest request() const override;
    void showRememberPassword(bool remember) override;
    void fillUserName(const QString& name) override;
    void fillPassword(const QString& password) override;
    void selectLanguage(int index) override;
    int languageIndex() const override;
    void showProgress(const QString& text) override;
    void showStatus(const QString& text) override;
    void hideStatus() override;
    void showWarning(const QString& text) override;
    void showNotice(const QString& text) override;
    void focus(LoginField field) override;
    void lockWhileBusy(bool locked) override;
    void openWebPage(const QString& address) override;

private:
    ControlView& window_;
    UrlOpener& urls_;
    const Localizer& localizer_;
};

// The main window's account line, connection status and local address, as the sign-in fills
// them, over the main window's named controls.
class NamedSignedInView : public SignedInView {
public:
    // All must outlive the view.
    NamedSignedInView(ControlView& mainWindow, UrlOpener& urls, const Localizer& localizer);

    void showAccount(const QString& accountLine, const QString& connectionStatus, const QString& localIp) override;
    void selectFirstRouteType() override;
    void openWebPage(const QString& address) override;

private:
    ControlView& window_;
    UrlOpener& urls_;
    const Localizer& localizer_;
};

} // namespace qovane
