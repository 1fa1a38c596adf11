/*
 * Unit tests for the issued:: functions that maintain a list of IssuedSecret entries, each a dial
 * name, a password and an issue time in milliseconds. add replaces an earlier entry of the same
 * name, and endSession drops a named entry only if it was issued no later than the session start
 * plus sessionStartSlackMs. current drops entries older than maximumAgeMs, caps the list at
 * maximumCount and returns it in issue order. The tests work on plain lists, with no service or
 * file involved.
 */
#include "server/IssuedSecrets.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace qovane::service {
namespace {

constexpr qint64 hourMs = 60 * 60 * 1000;
// A large multiple of hourMs, so values such as now - maximumAgeMs stay positive.
constexpr qint64 now = 1'000'000 * hourMs;

// The password defaults to "pw" for cases that only care about names and times.
IssuedSecret secret(const char* name, qint64 issuedAtMs, const char* password = "pw") {
    return {QLatin1String(name), QLatin1String(password), issuedAtMs};
}

QStringList namesOf(const QList<IssuedSecret>& secrets) {
    QStringList names;
    for (const IssuedSecret& s : secrets)
        names.append(s.dialName);
    return names;
}

TEST(IssuedSecrets, ANewCredentialReplacesTheNamesEarlierOne) {
    QList<IssuedSecret> secrets = {secret("qva", now - 2), secret("qvb", now - 1, "old")};
    // The old qvb entry is removed and the new one appended, so the result is qva followed by the
    // new qvb carrying password "new".
    issued::add(secrets, secret("qvb", now, "new"));
    EXPECT_EQ(secrets, QList<IssuedSecret>({secret("qva", now - 2), secret("qvb", now, "new")}));
}

TEST(IssuedSecrets, ASessionEndTakesOnlyTheCredentialIssuedForIt) {
    // The cases bracket the boundary: an entry issued at sessionStart + sessionStartSlackMs is
    // still dropped, one a millisecond later is kept, and another account's entry is never
    // touched.
    const qint64 sessionStart = now - hourMs;
    const struct {
        const char* what;
        const char* dialName;
        qint64 issuedAtMs;
        bool dropped;
    } cases[] = {
        {"issued before the session", "qva", sessionStart - 5000, true},
        {"issued as the session began, by a drifting client clock", "qva", sessionStart + issued::sessionStartSlackMs,
         true},
        {"issued for a later dial of another computer", "qva", sessionStart + issued::sessionStartSlackMs + 1, false},
        {"another account's", "qvb", sessionStart - 5000, false},
    };
    for (const auto& c : cases) {
        QList<IssuedSecret> secrets = {secret(c.dialName, c.issuedAtMs)};
        EXPECT_EQ(issued::endSession(secrets, QStringLiteral("qva"), sessionStart), c.dropped) << c.what;
        EXPECT_EQ(secrets.isEmpty(), c.dropped) << c.what;
    }
}

TEST(IssuedSecrets, OldCredentialsAreDroppedAndTheRestKeptInIssueOrder) {
    const QList<IssuedSecret> secrets = {
        secret("qvnew", now - 1),
        secret("qvday", now - issued::maximumAgeMs),
        secret("qvstale", now - issued::maximumAgeMs - 1),
        secret("qvfuture", now + hourMs), // the clock was set back since
        secret("qvhour", now - hourMs),
    };
    // The result is sorted by issue time. qvday, exactly maximumAgeMs old, is kept; qvstale, one
    // millisecond older, is dropped; qvfuture, dated after now, is kept and sorts last.
    EXPECT_EQ(namesOf(issued::current(secrets, now)), QStringList({"qvday", "qvhour", "qvnew", "qvfuture"}));
}

TEST(IssuedSecrets, BeyondTheLimitTheOldestMakeWay) {
    QList<IssuedSecret> secrets;
    // Entry i is issued at now - i, so index 0 is the newest. The two entries at maximumCount and
    // maximumCount + 1 are the ones expected to go.
    for (qsizetype i = 0; i < issued::maximumCount + 2; ++i)
        secrets.append(secret("qv", now - i)); // newest first
    secrets[0].dialName = QStringLiteral("qvnewest");
    secrets[issued::maximumCount - 1].dialName = QStringLiteral("qvlastkept");
    secrets[issued::maximumCount].dialName = QStringLiteral("qvfirstgone");
    const QList<IssuedSecret> kept = issued::current(secrets, now);
    // Since the kept list is oldest first, its first entry is index maximumCount - 1 and its last
    // is index 0.
    ASSERT_EQ(kept.size(), issued::maximumCount);
    EXPECT_EQ(kept.first().dialName, QStringLiteral("qvlastkept"));
    EXPECT_EQ(kept.last().dialName, QStringLiteral("qvnewest"));
    EXPECT_FALSE(namesOf(kept).contains(QStringLiteral("qvfirstgone")));
}

} // namespace
} // namespace qovane::service
