/*
 * Gives an account form typed access to its dialog through the named controls of a ControlView.
 * Each field in the list is read from an edit named after it, and its label is set through the
 * labelOf name. Captions, the buttons and the optional hint are set by their fixed names.
 */
#include "ui/signin/NamedAccountFormView.h"

#include "core/view/ControlView.h"

namespace qovane {

QString accountControl::labelOf(const QString& field) {
    return QLatin1String("lbl") + field;
}

NamedAccountFormView::NamedAccountFormView(ControlView& dialog, QList<AccountField> fields)
    : dialog_(dialog), fields_(std::move(fields)) {}

AccountFormInput NamedAccountFormView::input() const {
    AccountFormInput input;
    // Each field becomes one entry, keyed by its name and holding the text of the edit of that
    // name.
    for (const AccountField& field : fields_)
        input.insert(field.name, dialog_.text(field.name));
    return input;
}

void NamedAccountFormView::showCaptions(const AccountFormCaptions& captions) {
    dialog_.setText(QString(), captions.caption);
    // The loop stops at the shorter of the two lists. Extra labels are dropped, and fields without
    // a label keep their current text.
    for (qsizetype i = 0; i < fields_.size() && i < captions.fieldLabels.size(); ++i)
        dialog_.setText(accountControl::labelOf(fields_.at(i).name), captions.fieldLabels.at(i));
    dialog_.setText(QLatin1String(accountControl::submitButton), captions.submit);
    dialog_.setText(QLatin1String(accountControl::cancelButton), captions.cancel);
    // An empty hint leaves the hint control as it is, and the dialogs without a hint never have it
    // set.
    if (!captions.hint.isEmpty())
        dialog_.setText(QLatin1String(accountControl::hint), captions.hint);
}

void NamedAccountFormView::showWarning(const QString& text) {
    dialog_.showMessage(MessageKind::Warning, text);
}

void NamedAccountFormView::focus(const QString& field) {
    dialog_.setFocus(field);
}

} // namespace qovane
