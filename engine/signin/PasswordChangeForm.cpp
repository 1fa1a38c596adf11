/*
 * Validates and posts the password change dialog through the shared account-form kit. check
 * refuses the first invalid field, sendAccountForm posts the trimmed values of the fields that
 * texts() lists, and reportAnswer turns the service's answer into a message and submit's result.
 */
#include "engine/signin/PasswordChangeForm.h"

#include "engine/common/SignedInAccount.h"
#include "engine/signin/AccountFormContext.h"

#include <array>

namespace qovane {
namespace {

// Refusals come in a fixed order, so only the first failing field is named. The new password needs
// six characters after trimming but is compared with the confirmation untrimmed: "abcdef " against
// "abcdef" passes the length test and is then refused as differing.
std::optional<Refusal> check(const AccountFormInput& input) {
    if (auto refusal = checkUserName(input))
        return refusal;
    const QString oldPassword = QStringLiteral("Upassword"), newPassword = QStringLiteral("Upassword1"),
                  confirmation = QStringLiteral("Upassword2");
    if (trimmedField(input, oldPassword).isEmpty())
        return Refusal{{u"旧密码不能为空", u"Password cannot be empty"}, oldPassword};
    if (trimmedField(input, newPassword).size() < 6)
        return Refusal{{u"新密码至少6位", u"Need at least 6"}, newPassword};
    if (trimmedField(input, confirmation).isEmpty())
        return Refusal{accountText::confirmEmpty, confirmation};
    if (input.value(newPassword) != input.value(confirmation))
        return Refusal{accountText::passwordsDiffer, newPassword};
    return std::nullopt;
}

// Answers the service is known to give, each with its text; failed is handed to reportAnswer
// beside them.
const std::array<AnswerRow, 2> answers = {{
    {"1", accountText::wrongAccount},
    {"ok", {u"修改成功", u"Successfully updated"}},
}};
constexpr LocalText failed{u"修改失败，请稍后再试", u"update failed, please try again later"};

} // namespace

const AccountFormTexts& PasswordChangeForm::texts() {
    // Built once on first use; the same field list labels the dialog and selects the values that
    // are posted.
    static const AccountFormTexts texts{
        {u"修改密码", u"Update Password"},
        {
            {QStringLiteral("UserID"), {u"用户名:", u"UserID:"}},
            {QStringLiteral("Upassword"), {u"旧密码:", u"Password:"}, true},
            {QStringLiteral("Upassword1"), {u"新密码:", u"New Password:"}, true},
            {QStringLiteral("Upassword2"), {u"确认密码:", u"Confirm Password:"}, true},
        },
        {u"修改", u"Submit"},
        accountText::cancel,
    };
    return texts;
}

void PasswordChangeForm::applyTexts(AccountFormView& dialog) const {
    applyAccountTexts(dialog, context_.localizer, texts());
}

QCoro::Task<bool> PasswordChangeForm::submit(AccountFormView& dialog, FlowTicket ticket) const {
    // The input is copied before the await, so the posted values do not depend on the dialog
    // afterwards.
    const AccountFormInput input = dialog.input();
    if (const auto refusal = check(input)) {
        showRefusal(dialog, context_.localizer, *refusal);
        co_return false;
    }
    const QString answer =
        co_await sendAccountForm(context_, ServiceRequest::PasswordChange, context_.service.changePasswordUrl,
                                 trimmedValues(input, texts().fields));
    if (ticket.cancelled())
        co_return false;
    co_return reportAnswer(dialog, context_.localizer, answer, answers, failed);
}

} // namespace qovane
