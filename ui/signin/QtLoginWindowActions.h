#pragma once

#include "engine/signin/LoginWindowActions.h"

class QWidget;

namespace qovane {

class LoginWindow;
class TraditionalConverter;

class QtLoginWindowActions : public LoginWindowActions {
public:
    // `mainWindow` may be null while it does not exist yet. The language and the converter are
    // read at every call and must outlive this object.
    QtLoginWindowActions(LoginWindow* loginWindow, QWidget* mainWindow, const int& languageMode,
                         const TraditionalConverter& converter);

    void relabel(int languageMode) override;
    UpdatePromptAnswer askForUpdate() override;
    void closeSignIn(bool signedIn) override;

private:
    LoginWindow* loginWindow_;
    QWidget* mainWindow_;
    const int& languageMode_;
    const TraditionalConverter& converter_;
};

} // namespace qovane
