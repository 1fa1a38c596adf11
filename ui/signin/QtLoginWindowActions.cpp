/*
 * Carries out the sign-in engine's window actions with Qt. It relabels the application title, the
 * login window and, once it exists, the main window from the caption table. It asks about an
 * update with a modal UpdatePrompt, and it closes the sign-in window as accepted or rejected.
 */
#include "ui/signin/QtLoginWindowActions.h"

#include "core/i18n/CaptionTable.h"
#include "ui/common/CaptionApplier.h"
#include "ui/signin/LoginWindow.h"
#include "ui/signin/UpdatePrompt.h"

#include <QGuiApplication>

namespace qovane {

QtLoginWindowActions::QtLoginWindowActions(LoginWindow* loginWindow, QWidget* mainWindow, const int& languageMode,
                                           const TraditionalConverter& converter)
    : loginWindow_(loginWindow), mainWindow_(mainWindow), languageMode_(languageMode), converter_(converter) {}

void QtLoginWindowActions::relabel(int languageMode) {
    // The application's title row is looked up under an empty control name. If it is missing, the
    // display name stays as it is.
    if (const CaptionRow* title = findCaption(QString::fromLatin1(captionWindow::application), QString()))
        QGuiApplication::setApplicationDisplayName(captionText(*title, languageMode, converter_));
    applyCaptions(loginWindow_, captionWindow::login, languageMode, converter_);
    // Before the main window exists, only the login window is relabelled.
    if (mainWindow_)
        applyCaptions(mainWindow_, captionWindow::main, languageMode, converter_);
}

UpdatePromptAnswer QtLoginWindowActions::askForUpdate() {
    UpdatePrompt prompt(languageMode_, converter_, loginWindow_);
    // Anything other than Download, including closing the prompt, counts as Later.
    return prompt.exec() == QDialog::Accepted ? UpdatePromptAnswer::Download : UpdatePromptAnswer::Later;
}

void QtLoginWindowActions::closeSignIn(bool signedIn) {
    if (signedIn)
        loginWindow_->accept();
    else
        loginWindow_->reject();
}

} // namespace qovane
