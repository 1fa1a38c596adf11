#pragma once

#include "engine/common/FlowSlot.h"
#include "engine/signin/AccountFormView.h"
#include "protocol/ServiceRequests.h"

#include <QList>
#include <QString>

#include <QCoroTask>

#include <optional>
#include <span>

namespace qovane {

class Localizer;
struct AccountFormContext;

// A text the user sees, as its Simplified Chinese and English literals.
struct LocalText {
    const char16_t* simplified;
    const char16_t* english;

    QString in(const Localizer& localizer) const;
};

// Messages that more than one account dialog shows.
namespace accountText {
inline constexpr LocalText confirmEmpty{u"确认密码不能为空", u"Confirm Password can not be empty"};
inline constexpr LocalText passwordsDiffer{u"输入的二次密码不一致", u"The two input password do not match"};
inline constexpr LocalText wrongAccount{u"用户名或密码不对，请核对后再试",
                                        u"The user name or password is incorrect, please check and try again"};
inline constexpr LocalText cancel{u"取消", u"Cancel"};
} // namespace accountText

// A field of an account form, named as it is posted.
struct AccountField {
    QString name;
    LocalText label;
    bool masked = false;
};

// Caption, one label per field, and the submit and cancel buttons.
struct AccountFormTexts {
    LocalText caption;
    QList<AccountField> fields;
    LocalText submit;
    LocalText cancel;
};

// Shows the texts in the current language, with the hint (if any) under the fields.
void applyAccountTexts(AccountFormView& dialog, const Localizer& localizer, const AccountFormTexts& texts,
                       const LocalText* hint = nullptr);

// Why a submit stops before sending: the message and the field that gets the focus (empty: none).
struct Refusal {
    LocalText message;
    QString focus;
};

QString trimmedField(const AccountFormInput& input, const QString& field);

// The fields' trimmed values in the order given, which is the order they are posted in.
QList<QString> trimmedValues(const AccountFormInput& input, const QList<AccountField>& fields);

// User names are ASCII letters and digits only, so they can travel in URLs unencoded.
bool isAllowedUserName(const QString& name);

// The user-name checks every account dialog starts with.
std::optional<Refusal> checkUserName(const AccountFormInput& input);

void showRefusal(AccountFormView& dialog, const Localizer& localizer, const Refusal& refusal);

// Posts to the address built at sign-in, or to the account endpoint while that is still empty
// (dialogs opened from the sign-in window). The request is built before the task first waits.
QCoro::Task<QString> sendAccountForm(const AccountFormContext& context, ServiceRequest request,
                                     const QString& sessionUrl, const QList<QString>& values);

struct AnswerRow {
    const char* answer;
    LocalText message;
};

// Shows the message of the row whose answer equals the whole answer text, else `otherwise`;
// true only for "ok", the one answer after which the dialog closes.
bool reportAnswer(AccountFormView& dialog, const Localizer& localizer, const QString& answer,
                  std::span<const AnswerRow> rows, LocalText otherwise);

} // namespace qovane
