/*
 * Helpers that the account dialogs share, each turning a form's fixed literals and typed input
 * into what the dialog shows or posts. A dialog calls applyAccountTexts when it opens. On submit
 * it runs checkUserName and, on a refusal, showRefusal. Otherwise it collects trimmedValues in
 * field order, awaits sendAccountForm and hands the service's text to reportAnswer, whose result
 * decides whether the dialog closes.
 */
#include "engine/signin/AccountFormKit.h"

#include "core/config/AppConfig.h"
#include "core/i18n/Localizer.h"
#include "core/text/TextTools.h"
#include "engine/common/ServiceClient.h"
#include "engine/signin/AccountFormContext.h"

namespace qovane {

QString LocalText::in(const Localizer& localizer) const {
    // Both literals go to the localizer, which picks one for the current language; fromUtf16 reads
    // each null-terminated literal.
    return localizer.text(QString::fromUtf16(simplified), QString::fromUtf16(english));
}

void applyAccountTexts(AccountFormView& dialog, const Localizer& localizer, const AccountFormTexts& texts,
                       const LocalText* hint) {
    // The labels start empty and are appended in the order of texts.fields, so label i always
    // belongs to field i; no hint gives an empty text, which the captions treat as a form without
    // one.
    AccountFormCaptions captions{texts.caption.in(localizer),
                                 {},
                                 texts.submit.in(localizer),
                                 texts.cancel.in(localizer),
                                 hint ? hint->in(localizer) : QString()};
    for (const AccountField& field : texts.fields)
        captions.fieldLabels.append(field.label.in(localizer));
    dialog.showCaptions(captions);
}

QString trimmedField(const AccountFormInput& input, const QString& field) {
    // A field missing from the input hash yields an empty text, so a missing field and a blank one
    // look the same to every check.
    return trimBlanks(input.value(field));
}

QList<QString> trimmedValues(const AccountFormInput& input, const QList<AccountField>& fields) {
    QList<QString> values;
    for (const AccountField& field : fields)
        values.append(trimmedField(input, field.name));
    return values;
}

bool isAllowedUserName(const QString& name) {
    // Each UTF-16 unit is tested on its own, so any non-ASCII character fails; "ab_1" fails at
    // '_'. An empty name passes, which is why checkUserName tests emptiness first.
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (!((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')))
            return false;
    }
    return true;
}

std::optional<Refusal> checkUserName(const AccountFormInput& input) {
    const QString userId = QStringLiteral("UserID");
    const QString name = trimmedField(input, userId);
    // The test runs on the trimmed value, so "   " is refused as empty; both refusals put the
    // focus on the UserID field.
    if (name.isEmpty())
        return Refusal{{u"用户名不能为空", u"The user name cannot be empty"}, userId};
    if (!isAllowedUserName(name))
        return Refusal{{u"用户名只能为字母和数字或两者的组合",
                        u"User name can only be letters and numbers or a combination of the two"},
                       userId};
    return std::nullopt;
}

void showRefusal(AccountFormView& dialog, const Localizer& localizer, const Refusal& refusal) {
    dialog.showWarning(refusal.message.in(localizer));
    // An empty focus only shows the warning.
    if (!refusal.focus.isEmpty())
        dialog.focus(refusal.focus);
}

QCoro::Task<QString> sendAccountForm(const AccountFormContext& context, ServiceRequest request,
                                     const QString& sessionUrl, const QList<QString>& values) {
    // Only the account-endpoint path passes the language mode; a session address is posted to with
    // the values alone.
    if (sessionUrl.isEmpty())
        return context.client.post(request, context.config.account.baseUrl(), context.localizer.languageMode(), values);
    return context.client.postToUrl(request, sessionUrl, values);
}

bool reportAnswer(AccountFormView& dialog, const Localizer& localizer, const QString& answer,
                  std::span<const AnswerRow> rows, LocalText otherwise) {
    // The loop never breaks, so with duplicate answers the last matching row wins; matching is
    // exact and case-sensitive.
    LocalText message = otherwise;
    for (const AnswerRow& row : rows)
        if (answer == QLatin1String(row.answer))
            message = row.message;
    dialog.showWarning(message.in(localizer));
    // The result ignores the rows: an "ok" row only changes the message, and no row can make
    // another answer close the dialog.
    return answer == QLatin1String("ok");
}

} // namespace qovane
