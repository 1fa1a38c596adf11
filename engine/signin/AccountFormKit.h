#pragma once

#include "protocol/ServiceRequests.h"

#include <QList>
#include <QString>

#include <optional>
#include <span>

namespace qovane {

class ControlView;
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

// An edit of an account dialog; its object name is also the posted field name.
struct AccountField {
    QString name;
    LocalText label;
    bool masked = false;
};

// The label in front of a field; the dialogs and the texts they get share this name.
QString accountLabelName(const QString& field);

// Caption (control ""), one label per field, and the two buttons "sButton1" and "sButton2".
struct AccountFormTexts {
    LocalText caption;
    QList<AccountField> fields;
    LocalText submit;
    LocalText cancel;
};

void applyAccountTexts(ControlView& dialog, const Localizer& localizer, const AccountFormTexts& texts);

// Why a submit stops before sending: the message and the field that gets the focus (empty: none).
struct Refusal {
    LocalText message;
    QString focus;
};

QString trimmedField(const ControlView& dialog, const QString& field);

// The fields' trimmed values in the order given, which is the order they are posted in.
QList<QString> trimmedValues(const ControlView& dialog, const QList<AccountField>& fields);

// User names are ASCII letters and digits only, so they can travel in URLs unencoded.
bool isAllowedUserName(const QString& name);

// The user-name checks every account dialog starts with.
std::optional<Refusal> checkUserName(const ControlView& dialog);

void showRefusal(ControlView& dialog, const Localizer& localizer, const Refusal& refusal);

// Posts to the address built at sign-in, or to the account endpoint while that is still empty
// (dialogs opened from the sign-in window). Lets the dialog repaint once afterwards.
QString sendAccountForm(ControlView& dialog, const AccountFormContext& context, ServiceRequest request,
                        const QString& sessionUrl, const QList<QString>& values);

struct AnswerRow {
    const char* answer;
    LocalText message;
};

// Shows the message of the row whose answer equals the whole answer text, else `otherwise`;
// true only for "ok", the one answer after which the dialog closes.
bool reportAnswer(ControlView& dialog, const Localizer& localizer, const QString& answer,
                  std::span<const AnswerRow> rows, LocalText otherwise);

} // namespace qovane
