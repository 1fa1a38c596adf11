/*
 * Validates and posts the prepaid-card top-up dialog. check needs a user name and a non-blank
 * password, plus a card number and card password that reach minimum lengths. submit posts the
 * trimmed values of the fields that texts() lists and hands the answer, with the answer table
 * below, to reportAnswer. Unlike registration, no dial-session state is consulted.
 */
#include "engine/signin/TopUpForm.h"

#include "engine/common/SignedInAccount.h"
#include "engine/signin/AccountFormContext.h"

#include <array>

namespace qovane {
namespace {

// Cards are checked for length only; what a card number looks like is the service's business.
constexpr qsizetype cardIdLength = 18;
// Both lengths are minimums on trimmed text: a 20-character card number passes, while a
// 17-character one is refused as malformed.
constexpr qsizetype cardPasswordLength = 12;

std::optional<Refusal> check(const AccountFormInput& input) {
    if (auto refusal = checkUserName(input))
        return refusal;
    const QString password = QStringLiteral("Upassword"), cardId = QStringLiteral("mycardid"),
                  cardPassword = QStringLiteral("mycardpass");
    if (trimmedField(input, password).isEmpty())
        return Refusal{{u"密码不能为空", u"Password can not be empty"}, password};
    const QString id = trimmedField(input, cardId);
    // Emptiness is tested before length, so a blank card number gets its own message rather than
    // the format one; the card password follows the same order.
    if (id.isEmpty())
        return Refusal{{u"充值卡号不能为空", u"Card number can not be empty"}, cardId};
    if (id.size() < cardIdLength)
        return Refusal{{u"充值卡号格式不对", u"Card number format is wrong"}, cardId};
    const QString secret = trimmedField(input, cardPassword);
    if (secret.isEmpty())
        return Refusal{{u"充值卡密码不能为空", u"Card password can not be empty"}, cardPassword};
    if (secret.size() < cardPasswordLength)
        return Refusal{{u"充值卡密码格式不对", u"Card password format is wrong"}, cardPassword};
    return std::nullopt;
}

// Answers "1" to "3" separate a wrong account, a wrong card number or password, and an expired
// card; "ok" is success.
const std::array<AnswerRow, 4> answers = {{
    {"1", accountText::wrongAccount},
    {"2",
     {u"充值卡号或密码不对，请核对后再试", u"The card number or password is incorrect, please check and try again"}},
    {"3", {u"此充值卡已过期，请核对后再试", u"This card has expired, please check and try again"}},
    {"ok", {u"充值成功", u"Successfully recharged"}},
}};
constexpr LocalText failed{u"充值失败，请稍后再试", u"Recharge failed, please try again later"};

} // namespace

const AccountFormTexts& TopUpForm::texts() {
    // Built once on first use; the same field list labels the dialog and selects the values that
    // are posted.
    static const AccountFormTexts texts{
        {u"帐户充值", u"Top Up by Pre-paid cards"},
        {
            {QStringLiteral("UserID"), {u"用户名:", u"UserID:"}},
            {QStringLiteral("Upassword"), {u"密码:", u"Password:"}, true},
            {QStringLiteral("mycardid"), {u"充值卡号:", u"Card ID:"}},
            {QStringLiteral("mycardpass"), {u"充值密码:", u"Card Password:"}},
        },
        {u"充值", u"Submit"},
        accountText::cancel,
    };
    return texts;
}

void TopUpForm::applyTexts(AccountFormView& dialog) const {
    applyAccountTexts(dialog, context_.localizer, texts());
}

QCoro::Task<bool> TopUpForm::submit(AccountFormView& dialog, FlowTicket ticket) const {
    // Copied before the await, so the post does not read the dialog after it may be gone.
    const AccountFormInput input = dialog.input();
    if (const auto refusal = check(input)) {
        showRefusal(dialog, context_.localizer, *refusal);
        co_return false;
    }
    const QString answer = co_await sendAccountForm(context_, ServiceRequest::TopUp, context_.service.topUpUrl,
                                                    trimmedValues(input, texts().fields));
    if (ticket.cancelled())
        co_return false;
    co_return reportAnswer(dialog, context_.localizer, answer, answers, failed);
}

} // namespace qovane
