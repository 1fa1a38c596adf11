/*
 * Validates and posts the registration dialog. check refuses while a dial session is connected,
 * then applies the user name, password and contact rules in order. postedValues appends four
 * descriptions of this computer to the trimmed form values, and submit posts them and lets
 * reportAnswer judge the service's answer. One static field list drives both the dialog labels and
 * the posted form values.
 */
#include "engine/signin/RegistrationForm.h"

#include "core/ports/MachineIdentity.h"
#include "engine/common/SessionState.h"
#include "engine/signin/AccountFormContext.h"

#include <array>

namespace qovane {
namespace {

constexpr LocalText contactHint{u"联系信息至少要填写一项", u"need to fill in 1"};

// The fields of which at least one must be filled. A field holding only spaces counts as empty,
// because allEmpty judges trimmed text.
const QStringList& contactFields() {
    static const QStringList fields = {QStringLiteral("User_True"), QStringLiteral("User_Mobile"),
                                       QStringLiteral("Email_Address"), QStringLiteral("User_QQ"),
                                       QStringLiteral("User_Address")};
    return fields;
}

// Also true for an empty field list.
bool allEmpty(const AccountFormInput& input, const QStringList& fields) {
    for (const QString& field : fields)
        if (!trimmedField(input, field).isEmpty())
            return false;
    return true;
}

// Here answer "1" means registration is stopped, not a wrong account as in the other forms.
const std::array<AnswerRow, 3> answers = {{
    {"1", {u"已经停止注册功能，请联系客服", u"Has stopped registration function, please contact customer service"}},
    {"2", {u"用户名已经存在，请重新输入用户名", u"User name already exists, please re-enter a new name"}},
    {"ok", {u"注册成功", u"Successfully registered"}},
}};
constexpr LocalText failed{u"注册失败，请再试", u"Registration failed, please try again"};

} // namespace

const AccountFormTexts& RegistrationForm::texts() {
    static const AccountFormTexts texts{
        {u"帐户注册", u"Register"},
        {
            {QStringLiteral("UserID"), {u"用户名:", u"UserName:"}},
            {QStringLiteral("Upassword"), {u"密码:", u"Password:"}, true},
            {QStringLiteral("Upassword2"), {u"确认密码:", u"Confirm Password:"}, true},
            {QStringLiteral("User_True"), {u"姓名:", u"Full name:"}},
            {QStringLiteral("User_Mobile"), {u"电话:", u"Phone:"}},
            {QStringLiteral("Email_Address"), {u"邮箱:", u"E-Mail:"}},
            {QStringLiteral("User_QQ"), {u"QQ:", u"QQ:"}},
            {QStringLiteral("User_Address"), {u"地址:", u"Address:"}},
        },
        {u"注册", u"Submit"},
        accountText::cancel,
    };
    return texts;
}

void RegistrationForm::applyTexts(AccountFormView& dialog) const {
    applyAccountTexts(dialog, context_.localizer, texts(), &contactHint);
}

std::optional<Refusal> RegistrationForm::check(const AccountFormInput& input) const {
    // Checked before any field, so a connected user is refused whatever was typed; this refusal
    // names no field.
    if (context_.dial.connected)
        return Refusal{{u"请您断开连接后进行操作", u"Please disconnect before you operate"}, QString()};
    if (auto refusal = checkUserName(input))
        return refusal;
    const QString password = QStringLiteral("Upassword"), confirmation = QStringLiteral("Upassword2");
    // Only the password's length is judged on trimmed text. The match with the confirmation
    // compares raw text, so trailing spaces on one side are refused as differing.
    if (trimmedField(input, password).size() < 6)
        return Refusal{{u"密码至少6位", u"Need at least 6"}, password};
    if (trimmedField(input, confirmation).isEmpty())
        return Refusal{accountText::confirmEmpty, confirmation};
    if (input.value(password) != input.value(confirmation))
        return Refusal{accountText::passwordsDiffer, password};
    // For example, a name, phone, e-mail, QQ and address that are all blank or only spaces give
    // this refusal, while any single non-blank one passes.
    if (allEmpty(input, contactFields()))
        return Refusal{{u"联系信息至少要填写一项", u"The above 4 at least need to fill in 1"}, password};
    return std::nullopt;
}

QList<QString> RegistrationForm::postedValues(const AccountFormInput& input) const {
    // The form values come first, then the machine's user SID, gateway adapter MAC, computer name
    // and OS product name, so the service receives them in this order after the fields of texts().
    QList<QString> values = trimmedValues(input, texts().fields);
    const MachineIdentity& machine = context_.machine;
    values << machine.currentUserSid() << machine.gatewayAdapterMac() << machine.computerName()
           << machine.osProductName();
    return values;
}

QCoro::Task<bool> RegistrationForm::submit(AccountFormView& dialog, FlowTicket ticket) const {
    // Copied before the await, so the post does not read the dialog after it may be gone.
    const AccountFormInput input = dialog.input();
    if (const auto refusal = check(input)) {
        showRefusal(dialog, context_.localizer, *refusal);
        co_return false;
    }
    const QString answer = co_await sendAccountForm(context_, ServiceRequest::Registration,
                                                    context_.service.registerUrl, postedValues(input));
    if (ticket.cancelled())
        co_return false;
    co_return reportAnswer(dialog, context_.localizer, answer, answers, failed);
}

} // namespace qovane
