#pragma once

#include "engine/signin/AccountFormKit.h"

namespace qovane {

struct AccountFormContext;

// The top-up dialog: extends an account by the time of a prepaid card. It needs no
// sign-in and no disconnect, so it also serves accounts that have already expired.
class TopUpForm {
public:
    explicit TopUpForm(AccountFormContext& context) : context_(context) {}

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
