#pragma once

#include "engine/common/FlowSlot.h"

#include <QDialog>

#include <QCoroTask>

#include <functional>

namespace qovane {

struct AccountFormContext;
struct AccountFormTexts;

// The dialogs the account forms run in: every control reachable by its object name, the texts
// set from outside (they start in Simplified Chinese), sized to whatever texts they are given
// and centred on the screen when shown.
class AccountDialog : public QDialog {
    Q_OBJECT
public:
    // Called by the submit button; the dialog accepts (closes) when it answers true. The ticket
    // is cancelled when the dialog closes or is destroyed, or a newer submission starts.
    std::function<QCoro::Task<bool>(FlowTicket ticket)> submit;

protected:
    AccountDialog(QWidget* parent, const char* objectName, const AccountFormTexts& texts, const char* hintName);
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<> runSubmit();

    FlowSlot submission_;
};

class RegistrationDialog : public AccountDialog {
    Q_OBJECT
public:
    explicit RegistrationDialog(QWidget* parent = nullptr);
};

class TopUpDialog : public AccountDialog {
    Q_OBJECT
public:
    explicit TopUpDialog(QWidget* parent = nullptr);
};

class PasswordChangeDialog : public AccountDialog {
    Q_OBJECT
public:
    explicit PasswordChangeDialog(QWidget* parent = nullptr);
};

// Each opener makes a fresh dialog, labels it in the current language, runs it modally and
// destroys it; true when it closed after a successful submit.
bool openRegistrationDialog(QWidget* parent, AccountFormContext& context);
bool openTopUpDialog(QWidget* parent, AccountFormContext& context);
bool openPasswordChangeDialog(QWidget* parent, AccountFormContext& context);

} // namespace qovane
