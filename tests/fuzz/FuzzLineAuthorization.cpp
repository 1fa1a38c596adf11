// The answer of the line authorization request and the unscrambling it relies on, under every
// set of scrambling constants the configuration accepts. Whatever the answer: issued names and
// passwords are byte texts no longer than the Base64 they were decoded from. Whatever the name
// and password: what the service writes for them reads back as the same credentials, and a line
// address and a password scrambled by one side unscramble to themselves on the other.

#include "core/config/ProtocolConstants.h"
#include "core/text/Base64Text.h"
#include "engine/dial/LineAuthorization.h"
#include "protocol/Scramble.h"
#include "tests/fuzz/FuzzCheck.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <span>

namespace {

using qovane::DialCredentials;
using qovane::ProtocolConstants;

const QString accountUser = QStringLiteral("alice");
const QString accountPassword = QStringLiteral("secret");

// The ranges ConfigLoader allows: widths 1-64, 0-8 leading decodes, 0-64 dropped characters.
qovane::ScrambleConstants constantsFrom(std::span<const std::uint8_t, 9> bytes) {
    qovane::ScrambleConstants constants;
    for (std::size_t i = 0; i < 3; ++i)
        constants.lineAddressWidths[i] = 1 + bytes[i] % 64;
    for (std::size_t i = 0; i < 4; ++i)
        constants.passwordWidths[i] = 1 + bytes[3 + i] % 64;
    constants.passwordLeadingDecodes = bytes[7] % 9;
    constants.passwordDroppedChars = bytes[8] % 65;
    return constants;
}

bool isByteText(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() > 0xFF)
            return false;
    return true;
}

QString twiceEncoded(const QString& text) {
    return qovane::base64EncodeText(qovane::base64EncodeText(text));
}

void checkAnyAnswer(const QString& answer, const ProtocolConstants& protocol) {
    const DialCredentials credentials = qovane::readAuthorizationAnswer(answer, accountUser, accountPassword, protocol);
    if (answer == protocol.ownCredentialsToken) {
        FUZZ_CHECK((credentials == DialCredentials{accountUser, accountPassword, true}));
        return;
    }
    // Two Base64 decodings keep at most 3/4 of 3/4 of the characters.
    FUZZ_CHECK(credentials.user.size() * 16 <= answer.size() * 9);
    FUZZ_CHECK(isByteText(credentials.user));
    if (credentials.statusReportOff) {
        FUZZ_CHECK(credentials.password == accountPassword);
    } else {
        FUZZ_CHECK(credentials.password.size() <= answer.size());
        FUZZ_CHECK(isByteText(credentials.password));
    }
}

void checkServiceForms(const QString& name, const QString& password, const ProtocolConstants& protocol) {
    const QString scrambled = qovane::scramblePassword(password, protocol.scramble);
    FUZZ_CHECK(qovane::unscramblePassword(scrambled, protocol.scramble) == password);
    const QString address = qovane::scrambleLineAddress(name, protocol.scramble);
    FUZZ_CHECK(qovane::unscrambleLineAddress(address, protocol.scramble) == name);

    // An empty piece would vanish in the cut and shift the other into its place.
    if (name.isEmpty())
        return;
    const QString issued = twiceEncoded(name) + protocol.issuedCredentialsSeparator + scrambled;
    if (!scrambled.isEmpty())
        FUZZ_CHECK((qovane::readAuthorizationAnswer(issued, accountUser, accountPassword, protocol) ==
                    DialCredentials{name, password, false}));
    const QString nameOnly = QStringLiteral("u") + protocol.issuedUserSeparator + twiceEncoded(name);
    FUZZ_CHECK((qovane::readAuthorizationAnswer(nameOnly, accountUser, accountPassword, protocol) ==
                DialCredentials{name, accountPassword, true}));
}

} // namespace

// Real answers are a few dozen characters. Up to eight Base64 rounds, each a third longer, make a
// long input cost ten times its size per check without reaching any other code.
constexpr std::size_t maxInputSize = 1024;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 9 || size > maxInputSize)
        return 0;
    ProtocolConstants protocol;
    protocol.scramble = constantsFrom(std::span<const std::uint8_t, 9>(data, 9));
    const auto* rest = reinterpret_cast<const char*>(data + 9);
    const qsizetype restSize = qsizetype(size - 9);

    checkAnyAnswer(QString::fromUtf8(rest, restSize), protocol);

    // The rest read as bytes: a name, then after the first zero byte a password.
    const QByteArray bytes(rest, restSize);
    const qsizetype zero = bytes.indexOf('\0');
    const QString name = QString::fromLatin1(zero < 0 ? bytes : bytes.left(zero));
    const QString password = zero < 0 ? QString() : QString::fromLatin1(bytes.mid(zero + 1));
    checkServiceForms(name, password, protocol);
    return 0;
}
