#pragma once

#include "engine/signin/AccountFormKit.h"

namespace qovane {

struct AccountFormContext;

// The password change dialog. A change takes effect at the service only: the password
// held since sign-in and the one the sign-in window remembers stay as they were.
class PasswordChangeForm {
public:
    explicit PasswordChangeForm(AccountFormContext& context) : context_(context) {}

    static const AccountFormTexts& texts();

    void applyTexts(AccountFormView& dialog) const;
    // Validates, posts and reports the answer; true when the dialog should close.
    bool submit(AccountFormView& dialog) const;

private:
    AccountFormContext& context_;
};

} // namespace qovane
