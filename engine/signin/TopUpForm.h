#pragma once

#include "engine/signin/AccountFormKit.h"

namespace qovane {

class ControlView;
struct AccountFormContext;

// The top-up dialog "TForm3": extends an account by the time of a prepaid card. It needs no
// sign-in and no disconnect, so it also serves accounts that have already expired.
class TopUpForm {
public:
    static constexpr const char* dialogName = "TForm3";

    explicit TopUpForm(AccountFormContext& context) : context_(context) {}

    static const AccountFormTexts& texts();

    void applyTexts(ControlView& dialog) const;
    // Validates, posts and reports the answer; true when the dialog should close.
    bool submit(ControlView& dialog) const;

private:
    AccountFormContext& context_;
};

} // namespace qovane
