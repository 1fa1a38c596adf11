#pragma once

namespace qovane {

enum class UpdatePromptAnswer { Download, Later };

// What the sign-in engine needs from the sign-in window beyond its view: work that involves
// other windows or the application as a whole, so the engine stays free of widgets.
class LoginWindowActions {
public:
    virtual ~LoginWindowActions() = default;

    // Application title, then the captions of the sign-in window and the main window, for the
    // language; the language list's selection is left alone.
    virtual void relabel(int languageMode) = 0;
    // Modal; closing the prompt by its close box counts as Later.
    virtual UpdatePromptAnswer askForUpdate() = 0;
    virtual void closeSignIn(bool signedIn) = 0;
};

} // namespace qovane
