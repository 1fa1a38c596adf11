/*
 * Turns the service's answer to a line authorization request into the credentials a dial uses,
 * trying the own-credentials token first, then an issued name and password, then an issued name
 * with the account's password.
 */
#include "engine/dial/LineAuthorization.h"

#include "core/text/Base64Text.h"
#include "core/text/TextTools.h"
#include "protocol/Scramble.h"

namespace qovane {

DialCredentials readAuthorizationAnswer(const QString& answer, const QString& accountUser,
                                        const QString& accountPassword, const ProtocolConstants& protocol) {
    if (answer == protocol.ownCredentialsToken)
        return {accountUser, accountPassword, true};
    const QStringList issued = splitText(answer, protocol.issuedCredentialsSeparator, 5);
    // A non-empty second field means an issued password: the name is Base64-decoded twice and the
    // password unscrambled.
    if (!issued.at(1).isEmpty())
        return {base64DecodeText(base64DecodeText(issued.at(0))), unscramblePassword(issued.at(1), protocol.scramble),
                false};
    const QStringList nameOnly = splitText(answer, protocol.issuedUserSeparator, 5);
    return {base64DecodeText(base64DecodeText(nameOnly.at(1))), accountPassword, true};
}

} // namespace qovane
