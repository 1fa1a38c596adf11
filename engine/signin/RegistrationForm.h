#pragma once

#include "engine/signin/AccountFormKit.h"

namespace qovane {

struct AccountFormContext;

// The registration dialog: a new account with at least one way to contact its owner,
// and a description of the computer it was made on.
class RegistrationForm {
public:
    explicit RegistrationForm(AccountFormContext& context) : context_(context) {}

    static const AccountFormTexts& texts();

    void applyTexts(AccountFormView& dialog) const;
    // Validates, posts and reports the answer; true when the dialog should close. A submission
    // whose ticket is cancelled while the service is asked ends false without touching the
    // dialog or the form, which may both be gone by then.
    QCoro::Task<bool> submit(AccountFormView& dialog, FlowTicket ticket) const;

private:
    std::optional<Refusal> check(const AccountFormInput& input) const;
    QList<QString> postedValues(const AccountFormInput& input) const;

    AccountFormContext& context_;
};

} // namespace qovane
