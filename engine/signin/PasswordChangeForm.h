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
    // Validates, posts and reports the answer; true when the dialog should close. A submission
    // whose ticket is cancelled while the service is asked ends false without touching the
    // dialog or the form, which may both be gone by then.
    QCoro::Task<bool> submit(AccountFormView& dialog, FlowTicket ticket) const;

private:
    AccountFormContext& context_;
};

} // namespace qovane
