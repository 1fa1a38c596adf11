/*
 * Turns the sign-in engine's LoginView and SignedInView calls into operations on named controls of
 * a ControlView. The names here must match the object names LoginWindow and the main window give
 * their widgets; a name with no matching control is not tied to a widget in this file. Web pages
 * open through openWebAddress, together with the window and the localizer.
 */
#include "ui/signin/NamedLoginView.h"

#include "core/view/ControlView.h"
#include "core/view/WebAddress.h"

#include <QStringList>

namespace qovane {
namespace {

const QString userNameEdit = QStringLiteral("edt_user");
const QString passwordEdit = QStringLiteral("edt_pass");
const QString rememberCheck = QStringLiteral("chkpass");
const QString redialCheck = QStringLiteral("chkstatus");
const QString languageList = QStringLiteral("lang");
const QString statusLine = QStringLiteral("Label3");

// The fields, the language list, the remember box, the login button and the registration and
// top-up buttons.
const QStringList lockedWhileBusy = {userNameEdit,
                                     passwordEdit,
                                     languageList,
                                     rememberCheck,
                                     QStringLiteral("btn_login"),
                                     QStringLiteral("sButton1"),
                                     QStringLiteral("sButton2")};

} // namespace

NamedLoginView::NamedLoginView(ControlView& window, UrlOpener& urls, const Localizer& localizer)
    : window_(window), urls_(urls), localizer_(localizer) {}

SignInRequest NamedLoginView::request() const {
    // The redial box is read even though LoginWindow keeps it hidden.
    return {window_.text(userNameEdit), window_.text(passwordEdit), window_.isChecked(rememberCheck),
            window_.isChecked(redialCheck), window_.currentIndex(languageList)};
}

void NamedLoginView::showRememberPassword(bool remember) {
    window_.setChecked(rememberCheck, remember);
}

void NamedLoginView::fillUserName(const QString& name) {
    window_.setText(userNameEdit, name);
}

void NamedLoginView::fillPassword(const QString& password) {
    window_.setText(passwordEdit, password);
}

void NamedLoginView::selectLanguage(int index) {
    window_.setCurrentIndex(languageList, index);
}

int NamedLoginView::languageIndex() const {
    return window_.currentIndex(languageList);
}

void NamedLoginView::showProgress(const QString& text) {
    // Progress sets the red colour and makes the line visible, so it shows after a hideStatus.
    window_.setTextColor(statusLine, TextColor::Red);
    window_.setText(statusLine, text);
    window_.setVisible(statusLine, true);
}

void NamedLoginView::showStatus(const QString& text) {
    // Changes only the text; the colour and visibility stay as the last progress or hide call left
    // them.
    window_.setText(statusLine, text);
}

void NamedLoginView::hideStatus() {
    window_.setVisible(statusLine, false);
}

void NamedLoginView::showWarning(const QString& text) {
    window_.showMessage(MessageKind::Warning, text);
}

void NamedLoginView::showNotice(const QString& text) {
    window_.showMessage(MessageKind::Notice, text);
}

void NamedLoginView::focus(LoginField field) {
    // Any field other than UserName moves the focus to the password edit.
    window_.setFocus(field == LoginField::UserName ? userNameEdit : passwordEdit);
}

void NamedLoginView::lockWhileBusy(bool locked) {
    // Each listed control is enabled when unlocked and disabled when locked.
    for (const QString& control : lockedWhileBusy)
        window_.setEnabled(control, !locked);
}

void NamedLoginView::openWebPage(const QString& address) {
    openWebAddress(urls_, address, window_, localizer_);
}

NamedSignedInView::NamedSignedInView(ControlView& mainWindow, UrlOpener& urls, const Localizer& localizer)
    : window_(mainWindow), urls_(urls), localizer_(localizer) {}

void NamedSignedInView::showAccount(const QString& accountLine, const QString& connectionStatus,
                                    const QString& localIp) {
    // These names belong to the main window's controls, not to the sign-in window.
    window_.setText(QStringLiteral("userlabel"), accountLine);
    window_.setText(QStringLiteral("statuslabel"), connectionStatus);
    window_.setText(QStringLiteral("localiplabel"), localIp);
}

void NamedSignedInView::selectFirstRouteType() {
    // Index 0 is the first route type in the list.
    window_.setCurrentIndex(QStringLiteral("routetype"), 0);
}

void NamedSignedInView::openWebPage(const QString& address) {
    openWebAddress(urls_, address, window_, localizer_);
}

} // namespace qovane
