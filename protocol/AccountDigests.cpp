/*
 * Derives the hex MD5 digests an account is known by on the wire: user and password digests salted
 * with protocol words, the eight-digit view token, and the per-session seeds and check code built
 * from those digests.
 */
#include "protocol/AccountDigests.h"

#include "protocol/Md5.h"

namespace qovane {

AccountDigests makeAccountDigests(const QString& userName, const QString& password,
                                  const ProtocolConstants& constants) {
    AccountDigests digests;
    digests.userDigest = md5Hex(md5Hex(userName) + constants.userDigestWord);
    digests.passwordDigest = md5Hex(md5Hex(password) + constants.passwordDigestWord);
    // The view token hashes name and password together twice, drops the first viewTokenDrop of its
    // 32 digits, hashes once more and keeps the first 8 digits.
    const QString twice = md5Hex(md5Hex(userName + password));
    digests.viewToken = md5Hex(twice.mid(constants.viewTokenDrop)).left(8);
    return digests;
}

CheckSeeds makeCheckSeeds(const QString& userDigest, const QString& passwordDigest,
                          const ProtocolConstants& constants) {
    CheckSeeds seeds;
    seeds.seedA = md5Hex(userDigest + passwordDigest + constants.seedWordA);
    seeds.seedB = md5Hex(seeds.seedA + constants.seedWordB);
    return seeds;
}

QString makeCheckCode(const CheckSeeds& seeds, const ProtocolConstants& constants) {
    return md5Hex(seeds.seedA + constants.checkCodeWord + seeds.seedB);
}

} // namespace qovane
