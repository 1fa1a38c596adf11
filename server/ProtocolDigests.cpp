/*
 * Derives both client-side values through makeAccountDigests; the check code then turns the user
 * and password digests into seeds and the seeds into the code, with the same protocol constants
 * throughout.
 */
#include "server/ProtocolDigests.h"

#include "protocol/AccountDigests.h"

namespace qovane::service {

QString viewToken(const QString& name, const QString& password, const ProtocolConstants& protocol) {
    return makeAccountDigests(name, password, protocol).viewToken;
}

QString checkCode(const QString& name, const QString& password, const ProtocolConstants& protocol) {
    const AccountDigests digests = makeAccountDigests(name, password, protocol);
    return makeCheckCode(makeCheckSeeds(digests.userDigest, digests.passwordDigest, protocol), protocol);
}

} // namespace qovane::service
