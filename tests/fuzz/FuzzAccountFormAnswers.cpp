// The answers to the account forms (sign-up, password change, card top-up), read as the forms
// read them: the body decoded in the charset the first byte picks, then matched against the
// form's answer rows. Whatever the body, the dialog shows exactly one message; a row's message
// only for a body that is exactly its answer, the form's failure message for any other; and the
// dialog closes only on exactly "ok".

#include "core/i18n/Localizer.h"
#include "core/ports/TraditionalConverter.h"
#include "core/text/CharsetDecoding.h"
#include "engine/signin/AccountFormKit.h"
#include "tests/fuzz/AnswerBody.h"
#include "tests/fuzz/FuzzCheck.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>

namespace {

using qovane::fuzzing::bodyOf;
using qovane::fuzzing::Charset;
using qovane::fuzzing::charsetOf;
using qovane::fuzzing::isExactly;

using qovane::AnswerRow;
using qovane::LocalText;

class SameCharacters final : public qovane::TraditionalConverter {
public:
    QString toTraditional(const QString& text) const override { return text; }
};

class WarningsSeen final : public qovane::AccountFormView {
public:
    qovane::AccountFormInput input() const override { return {}; }
    void showCaptions(const qovane::AccountFormCaptions&) override {}
    void showWarning(const QString& text) override { warnings.append(text); }
    void focus(const QString&) override {}

    QList<QString> warnings;
};

// The top-up form's rows, the longest table: digits for the refusals, "ok" for success.
constexpr std::array<AnswerRow, 4> rows = {{
    {"1", {u"帐户不对", u"wrong account"}},
    {"2", {u"卡不对", u"wrong card"}},
    {"3", {u"卡过期", u"card expired"}},
    {"ok", {u"成功", u"done"}},
}};
constexpr LocalText failed{u"失败", u"failed"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Charset* picked = charsetOf(data, size);
    if (!picked)
        return 0;
    const Charset& charset = *picked;
    const QByteArray body = bodyOf(data, size);
    const int languageMode = qovane::language::english;
    const SameCharacters converter;
    const qovane::Localizer localizer(languageMode, converter);
    WarningsSeen dialog;

    const bool closes = qovane::reportAnswer(dialog, localizer, qovane::decodeBody(body, charset.name), rows, failed);

    FUZZ_CHECK(dialog.warnings.size() == 1);
    FUZZ_CHECK(closes == isExactly(body, "ok", charset));
    const AnswerRow* matched = nullptr;
    for (const AnswerRow& row : rows)
        if (isExactly(body, row.answer, charset))
            matched = &row;
    const LocalText expected = matched ? matched->message : failed;
    FUZZ_CHECK(dialog.warnings.front() == QString::fromUtf16(expected.english));
    return 0;
}
