/*
 * Pins the account digests, check seeds and check code made from the default protocol constants to
 * fixed reference strings, so any change in how they are derived fails here. The second test
 * chains the outputs: the two digests feed the seeds, and the seeds feed the check code.
 */
#include "tests/support/QtPrinters.h"

#include "protocol/AccountDigests.h"

#include <gtest/gtest.h>

namespace qovane {
namespace {

// Reference values worked out by hand from the default protocol constants; the service derives
// the same from its copy of the password, so these must never drift.
TEST(AccountDigests, MatchReferenceValues) {
    struct Case {
        QString name;
        QString password;
        const char* userDigest;
        const char* passwordDigest;
        const char* viewToken;
    };
    // The second case has a non-ASCII name and a password with a space, so the step that turns
    // text into bytes is covered as well.
    const Case cases[] = {
        {"demo", "demo123", "0e0da674f339f0a2edc59de761e87001", "7ffa448dff048355f4a152da2092f130", "68108785"},
        {"张三", "密码 1", "bd5a4a48e483b8d363cf0d3be83f3204", "1c55ac4b9f9773cd726c2e2af27abcb9", "9b092e30"},
    };
    // Default-constructed constants are the ones the reference values assume.
    const ProtocolConstants constants;
    for (const Case& c : cases) {
        const AccountDigests digests = makeAccountDigests(c.name, c.password, constants);
        EXPECT_EQ(digests.userDigest, QLatin1String(c.userDigest));
        EXPECT_EQ(digests.passwordDigest, QLatin1String(c.passwordDigest));
        EXPECT_EQ(digests.viewToken, QLatin1String(c.viewToken));
    }
}

TEST(AccountDigests, SeedsAndCheckCodeMatchReferenceValues) {
    const ProtocolConstants constants;
    const AccountDigests digests = makeAccountDigests(QStringLiteral("demo"), QStringLiteral("demo123"), constants);
    const CheckSeeds seeds = makeCheckSeeds(digests.userDigest, digests.passwordDigest, constants);
    EXPECT_EQ(seeds.seedA, QStringLiteral("f4fcfeb5f40cb53e4c0fd44dfa64fdfe"));
    EXPECT_EQ(seeds.seedB, QStringLiteral("bc0bec9bb18de8fd114f58c44faee674"));
    EXPECT_EQ(makeCheckCode(seeds, constants), QStringLiteral("307904672bdac8c6d3b7cf2d999d4073"));
}

} // namespace
} // namespace qovane
