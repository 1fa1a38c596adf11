#pragma once

#include "engine/signin/AccountFormKit.h"

namespace qovane {

class ControlView;
struct AccountFormContext;

// The registration dialog "TForm2": a new account with at least one way to contact its owner,
// and a description of the computer it was made on.
class RegistrationForm {
public:
    static constexpr const char* dialogName = "TForm2";
    // The red hint under the contact fields.
    static constexpr const char* hintName = "sLabel9";

    explicit RegistrationForm(AccountFormContext& context) : context_(context) {}

    static const AccountFormTexts& texts();

    void applyTexts(ControlView& dialog) const;
    // Validates, posts and reports the answer; true when the dialog should close.
    bool submit(ControlView& dialog) const;

private:
    std::optional<Refusal> check(const ControlView& dialog) const;
    QList<QString> postedValues(const ControlView& dialog) const;

    AccountFormContext& context_;
};

} // namespace qovane
