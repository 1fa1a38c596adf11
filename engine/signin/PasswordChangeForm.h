#pragma once

#include "engine/signin/AccountFormKit.h"

namespace qovane {

class ControlView;
struct AccountFormContext;

// The password change dialog "TForm4". A change takes effect at the service only: the password
// held since sign-in and the one the sign-in window remembers stay as they were.
class PasswordChangeForm {
public:
    static constexpr const char* dialogName = "TForm4";

    explicit PasswordChangeForm(AccountFormContext& context) : context_(context) {}

    static const AccountFormTexts& texts();

    void applyTexts(ControlView& dialog) const;
    // Validates, posts and reports the answer; true when the dialog should close.
    bool submit(ControlView& dialog) const;

private:
    AccountFormContext& context_;
};

} // namespace qovane
