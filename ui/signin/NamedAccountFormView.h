#pragma once

#include "engine/signin/AccountFormKit.h"
#include "engine/signin/AccountFormView.h"

namespace qovane {

class ControlView;

// Object names of the account dialogs' controls. An edit is named as its field is posted; the
// caption is the control "".
namespace accountControl {
inline constexpr const char* submitButton = "sButton1";
inline constexpr const char* cancelButton = "sButton2";
// The red hint under the registration's contact fields.
inline constexpr const char* hint = "sLabel9";

// The label in front of a field.
QString labelOf(const QString& field);
} // namespace accountControl

// An account dialog's typed view over its named controls: the dialogs pass their widgets,
// tests a recorder.
class NamedAccountFormView : public AccountFormView {
public:
    // The dialog must outlive the view.
    NamedAccountFormView(ControlView& dialog, QList<AccountField> fields);

    AccountFormInput input() const override;
    void showCaptions(const AccountFormCaptions& captions) override;
    void showWarning(const QString& text) override;
    void focus(const QString& field) override;

private:
    ControlView& dialog_;
    QList<AccountField> fields_;
};

} // namespace qovane
