#include "engine/signin/AccountFormKit.h"

#include "core/config/AppConfig.h"
#include "core/i18n/Localizer.h"
#include "core/text/TextTools.h"
#include "core/view/ControlView.h"
#include "engine/common/ServiceClient.h"
#include "engine/common/SessionState.h"
#include "engine/signin/AccountFormContext.h"

namespace qovane {

QString LocalText::in(const Localizer& localizer) const {
    return localizer.text(QString::fromUtf16(simplified), QString::fromUtf16(english));
}

QString accountLabelName(const QString& field) {
    return QLatin1String("lbl") + field;
}

void applyAccountTexts(ControlView& dialog, const Localizer& localizer, const AccountFormTexts& texts) {
    dialog.setText(QString(), texts.caption.in(localizer));
    for (const AccountField& field : texts.fields)
        dialog.setText(accountLabelName(field.name), field.label.in(localizer));
    dialog.setText(QStringLiteral("sButton1"), texts.submit.in(localizer));
    dialog.setText(QStringLiteral("sButton2"), texts.cancel.in(localizer));
}

QString trimmedField(const ControlView& dialog, const QString& field) {
    return trimBlanks(dialog.text(field));
}

QList<QString> trimmedValues(const ControlView& dialog, const QList<AccountField>& fields) {
    QList<QString> values;
    for (const AccountField& field : fields)
        values.append(trimmedField(dialog, field.name));
    return values;
}

bool isAllowedUserName(const QString& name) {
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (!((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')))
            return false;
    }
    return true;
}

std::optional<Refusal> checkUserName(const ControlView& dialog) {
    const QString userId = QStringLiteral("UserID");
    const QString name = trimmedField(dialog, userId);
    if (name.isEmpty())
        return Refusal{{u"用户名不能为空", u"The user name cannot be empty"}, userId};
    if (!isAllowedUserName(name))
        return Refusal{{u"用户名只能为字母和数字或两者的组合",
                        u"User name can only be letters and numbers or a combination of the two"},
                       userId};
    return std::nullopt;
}

void showRefusal(ControlView& dialog, const Localizer& localizer, const Refusal& refusal) {
    dialog.showMessage(MessageKind::Warning, refusal.message.in(localizer));
    if (!refusal.focus.isEmpty())
        dialog.setFocus(refusal.focus);
}

QString sendAccountForm(ControlView& dialog, const AccountFormContext& context, ServiceRequest request,
                        const QString& sessionUrl, const QList<QString>& values) {
    const QString answer = sessionUrl.isEmpty() ? context.client.post(request, context.config.account.baseUrl(),
                                                                      context.localizer.languageMode(), values)
                                                : context.client.postToUrl(request, sessionUrl, values);
    dialog.processPendingEvents();
    return answer;
}

bool reportAnswer(ControlView& dialog, const Localizer& localizer, const QString& answer,
                  std::span<const AnswerRow> rows, LocalText otherwise) {
    LocalText message = otherwise;
    for (const AnswerRow& row : rows)
        if (answer == QLatin1String(row.answer))
            message = row.message;
    dialog.showMessage(MessageKind::Warning, message.in(localizer));
    return answer == QLatin1String("ok");
}

} // namespace qovane
