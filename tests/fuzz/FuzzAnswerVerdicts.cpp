// The verdicts the service gives in a few words: on the account check at sign-in, and on an
// online report. The first byte picks the charset, the rest is the answer body as it arrives.
// Whatever the body, the verdict is the one its bytes spell: a refusal, or the end of a session,
// for a body that is exactly its word, so a body that only starts with one (cut inside a
// character, or with anything around it) signs in and lets the session go on; and no answer
// only for a body without a character.

#include "core/config/ProtocolConstants.h"
#include "engine/common/HttpText.h"
#include "engine/signin/LoginFlow.h"
#include "engine/supervise/OnlineStatusReporter.h"
#include "tests/fuzz/FuzzCheck.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>

namespace {

using qovane::AccountVerdict;
using qovane::StatusVerdict;

// A charset and the byte order mark its decoder drops in front of a body.
struct Charset {
    const char* name;
    const char* mark;
};
constexpr std::array<Charset, 2> charsets = {{{"GBK", ""}, {"UTF-8", "\xEF\xBB\xBF"}}};

// The word as the service writes it, possibly after the byte order mark.
bool isExactly(const QByteArray& body, const QString& word, const Charset& charset) {
    const QByteArray bytes = word.toLatin1();
    return body == bytes || body == charset.mark + bytes;
}

// The verdicts read off the bytes themselves, without decoding.
AccountVerdict accountVerdictOfBytes(const QByteArray& body, const Charset& charset) {
    if (isExactly(body, QString(), charset))
        return AccountVerdict::NoAnswer;
    if (isExactly(body, QStringLiteral("error"), charset))
        return AccountVerdict::WrongCredentials;
    if (isExactly(body, QStringLiteral("expire"), charset))
        return AccountVerdict::Expired;
    if (isExactly(body, QStringLiteral("useup"), charset))
        return AccountVerdict::UsedUp;
    return AccountVerdict::SignedIn;
}

StatusVerdict statusVerdictOfBytes(const QByteArray& body, const qovane::ProtocolConstants& protocol,
                                   const Charset& charset) {
    if (isExactly(body, protocol.limitToken, charset))
        return StatusVerdict::OverLimit;
    if (isExactly(body, protocol.expiryToken, charset))
        return StatusVerdict::Expired;
    if (isExactly(body, protocol.usedupToken, charset))
        return StatusVerdict::UsedUp;
    return StatusVerdict::Continue;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const Charset& charset = charsets[data[0] % charsets.size()];
    const QByteArray body(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const QString answer = qovane::decodeBody(body, charset.name);
    FUZZ_CHECK(qovane::accountVerdictOf(answer) == accountVerdictOfBytes(body, charset));
    const qovane::ProtocolConstants protocol;
    FUZZ_CHECK(qovane::statusVerdictOf(answer, protocol) == statusVerdictOfBytes(body, protocol, charset));
    return 0;
}
