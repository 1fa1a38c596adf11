// The verdicts the service gives in a few words: on the account check at sign-in, and on an
// online report. The first byte picks the charset, the rest is the answer body as it arrives.
// Whatever the body, the verdict is the one its bytes spell: a refusal, or the end of a session,
// for a body that is exactly its word, so a body that only starts with one (cut inside a
// character, or with anything around it) signs in and lets the session go on; and no answer
// only for a body without a character.

#include "core/config/ProtocolConstants.h"
#include "core/text/CharsetDecoding.h"
#include "engine/signin/LoginFlow.h"
#include "engine/supervise/OnlineStatusReporter.h"
#include "tests/fuzz/AnswerBody.h"
#include "tests/fuzz/FuzzCheck.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>

namespace {

using qovane::fuzzing::bodyOf;
using qovane::fuzzing::Charset;
using qovane::fuzzing::charsetOf;
using qovane::fuzzing::isExactly;

using qovane::AccountVerdict;
using qovane::StatusVerdict;

// The verdicts read off the bytes themselves, without decoding.
AccountVerdict accountVerdictOfBytes(const QByteArray& body, const Charset& charset) {
    if (isExactly(body, QByteArray(), charset))
        return AccountVerdict::NoAnswer;
    if (isExactly(body, "error", charset))
        return AccountVerdict::WrongCredentials;
    if (isExactly(body, "expire", charset))
        return AccountVerdict::Expired;
    if (isExactly(body, "useup", charset))
        return AccountVerdict::UsedUp;
    return AccountVerdict::SignedIn;
}

StatusVerdict statusVerdictOfBytes(const QByteArray& body, const qovane::ProtocolConstants& protocol,
                                   const Charset& charset) {
    if (isExactly(body, protocol.limitToken.toLatin1(), charset))
        return StatusVerdict::OverLimit;
    if (isExactly(body, protocol.expiryToken.toLatin1(), charset))
        return StatusVerdict::Expired;
    if (isExactly(body, protocol.usedupToken.toLatin1(), charset))
        return StatusVerdict::UsedUp;
    return StatusVerdict::Continue;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Charset* picked = charsetOf(data, size);
    if (!picked)
        return 0;
    const Charset& charset = *picked;
    const QByteArray body = bodyOf(data, size);
    const QString answer = qovane::decodeBody(body, charset.name);
    FUZZ_CHECK(qovane::accountVerdictOf(answer) == accountVerdictOfBytes(body, charset));
    const qovane::ProtocolConstants protocol;
    FUZZ_CHECK(qovane::statusVerdictOf(answer, protocol) == statusVerdictOfBytes(body, protocol, charset));
    return 0;
}
