/*
 * Builds the modal account dialogs and runs one account form in each. The base dialog lays out one
 * labelled edit per field of the form's texts, an optional red hint, and a centred submit and
 * cancel row. Every control is named, so a NamedAccountFormView over a WidgetControlView can read,
 * relabel and focus it by name. openDialog joins a Form to its dialog: the form sets the texts,
 * and the dialog's submit callback forwards to form.submit. runSubmit awaits that call and accepts
 * the dialog when it answers true, so exec reports a successful submit as Accepted.
 */
#include "ui/signin/AccountDialogs.h"

#include "engine/signin/PasswordChangeForm.h"
#include "engine/signin/RegistrationForm.h"
#include "engine/signin/TopUpForm.h"
#include "ui/common/WidgetControlView.h"
#include "ui/signin/NamedAccountFormView.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace qovane {
namespace {

// Room for an e-mail address or an 18-character card number without scrolling.
constexpr int editMinimumWidth = 200;

QLabel* addLabel(QWidget* parent, const QString& name, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

// The edit's object name is the field name, which is the key NamedAccountFormView::input reads and
// focus moves to, so the two must stay equal.
QLineEdit* addEdit(QWidget* parent, const AccountField& field) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(field.name);
    edit->setMinimumWidth(editMinimumWidth);
    if (field.masked) {
        edit->setEchoMode(QLineEdit::Password);
        // The style's own mask character differs between platforms; the dialogs show "*".
        edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    }
    return edit;
}

// No button becomes default when it takes focus, so Enter only reaches the button made default
// explicitly, which is the submit button.
QPushButton* addButton(QWidget* parent, const char* name, const LocalText& text) {
    auto* button = new QPushButton(QString::fromUtf16(text.simplified), parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    return button;
}

// The hint starts empty; the form's captions fill it later by name, and only when they carry a
// hint.
QLabel* addHint(QWidget* parent, const char* name) {
    auto* hint = addLabel(parent, QLatin1String(name), QString());
    QPalette palette = hint->palette();
    palette.setColor(QPalette::WindowText, Qt::red);
    hint->setPalette(palette);
    return hint;
}

// The dialog, the control view, the form view and the form all live in this frame, and all are
// destroyed when exec returns. The view is built from the same field list the dialog was laid out
// from, so the names match. applyTexts runs before exec, so the dialog opens already in the
// current language.
template <typename Dialog, typename Form> bool openDialog(QWidget* parent, AccountFormContext& context) {
    Dialog dialog(parent);
    WidgetControlView controls(&dialog);
    NamedAccountFormView view(controls, Form::texts().fields);
    const Form form(context);
    form.applyTexts(view);
    // Captures form and view by reference. That holds only while this frame is alive, which covers
    // the whole of exec.
    dialog.submit = [&](FlowTicket ticket) {
        return form.submit(view, std::move(ticket));
    };
    // Accepted comes only from runSubmit's accept. Cancel, the close button and Escape reject, so
    // they yield false.
    return dialog.exec() == QDialog::Accepted;
}

} // namespace

AccountDialog::AccountDialog(QWidget* parent, const char* objectName, const AccountFormTexts& texts,
                             const char* hintName)
    : QDialog(parent) {
    setObjectName(QLatin1String(objectName));
    setWindowTitle(QString::fromUtf16(texts.caption.simplified));
    auto* grid = new QGridLayout(this);
    // The dialog keeps to its layout's size hint, so it shrinks or grows whenever showCaptions
    // swaps in longer or shorter texts.
    grid->setSizeConstraint(QLayout::SetFixedSize);
    int row = 0;
    for (const AccountField& field : texts.fields) {
        // The label is named labelOf(field.name); a field named x gets the label lblx.
        // showCaptions writes each translated label through that same name.
        QLabel* label = addLabel(this, accountControl::labelOf(field.name), QString::fromUtf16(field.label.simplified));
        QLineEdit* edit = addEdit(this, field);
        // A mnemonic in the label's text moves focus to its edit.
        label->setBuddy(edit);
        grid->addWidget(label, row, 0, Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(edit, row++, 1);
    }
    // Only RegistrationDialog passes a hint name. The hint takes column 1 of its own row, under
    // the last edit.
    if (hintName)
        grid->addWidget(addHint(this, hintName), row++, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton* submitButton = addButton(this, accountControl::submitButton, texts.submit);
    QPushButton* cancelButton = addButton(this, accountControl::cancelButton, texts.cancel);
    submitButton->setDefault(true);
    buttons->addWidget(submitButton);
    buttons->addWidget(cancelButton);
    buttons->addStretch();
    // With three fields, the edits fill rows 0 to 2, the hint takes row 3, and the buttons span
    // both columns of row 4.
    grid->addLayout(buttons, row, 0, 1, 2);
    connect(submitButton, &QPushButton::clicked, this, [this] { runSubmit(); });
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // Closing the dialog by any path cancels a pending ticket, so a reply that arrives later does
    // not touch the dialog.
    connect(this, &QDialog::finished, this, [this] { submission_.cancel(); });
}

QCoro::Task<> AccountDialog::runSubmit() {
    // With no callback set, clicking submit does nothing.
    if (!submit)
        co_return;
    // Starting a submission cancels any earlier ticket from the same slot.
    const FlowTicket ticket = submission_.start();
    // The button is looked up by its object name rather than kept as a member.
    auto* button = findChild<QPushButton*>(QLatin1String(accountControl::submitButton));
    // The dialog stays live while the service is asked; a second click meanwhile must not post again.
    button->setEnabled(false);
    const bool done = co_await submit(ticket);
    // A cancelled ticket means the dialog has closed, been destroyed or started a newer
    // submission. Returning at once avoids touching a button that may be gone or that belongs to
    // the newer request.
    if (ticket.cancelled())
        co_return;
    // A failed submit re-enables the button so the user can correct the fields and retry; the
    // dialog stays open.
    button->setEnabled(true);
    if (done)
        accept();
}

void AccountDialog::showEvent(QShowEvent* event) {
    // The texts may have changed since construction, so the size is settled first. The centring
    // below then uses the final size.
    adjustSize();
    // screen() can be null, and then the dialog stays where it is.
    if (QScreen* shown = screen())
        move(shown->availableGeometry().center() - rect().center());
    QDialog::showEvent(event);
}

RegistrationDialog::RegistrationDialog(QWidget* parent)
    : AccountDialog(parent, "TForm2", RegistrationForm::texts(), accountControl::hint) {
    // Only the registration dialog stays above other windows.
    setWindowFlag(Qt::WindowStaysOnTopHint);
}

TopUpDialog::TopUpDialog(QWidget* parent) : AccountDialog(parent, "TForm3", TopUpForm::texts(), nullptr) {}

PasswordChangeDialog::PasswordChangeDialog(QWidget* parent)
    : AccountDialog(parent, "TForm4", PasswordChangeForm::texts(), nullptr) {}

bool openRegistrationDialog(QWidget* parent, AccountFormContext& context) {
    return openDialog<RegistrationDialog, RegistrationForm>(parent, context);
}

bool openTopUpDialog(QWidget* parent, AccountFormContext& context) {
    return openDialog<TopUpDialog, TopUpForm>(parent, context);
}

bool openPasswordChangeDialog(QWidget* parent, AccountFormContext& context) {
    return openDialog<PasswordChangeDialog, PasswordChangeForm>(parent, context);
}

} // namespace qovane
