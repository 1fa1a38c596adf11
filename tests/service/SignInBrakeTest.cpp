/*
 * Exercises the sign-in brake twice over: through answerUserCheck and the other account answers in
 * process, and through SignInBrake directly. The fixture creates the account "demo" and points the
 * context at the test clock, so every answer sees the test's time. The table test stores the
 * operator's count and brake settings before each case. It then moves the clock on an hour and
 * records a success for the braked address, so no case inherits another's failures. The direct
 * tests pass admit explicit millisecond times, a failure limit and a brake length instead of
 * settings and a clock.
 */
#include "ServiceTestSupport.h"
#include "tests/support/QtPrinters.h"

#include "server/AccountAnswers.h"
#include "server/AccountStore.h"
#include "server/ServiceSettings.h"
#include "server/SignInBrake.h"

#include <optional>
#include <vector>

namespace qovane::service::testing {
namespace {

const QString attacker = QStringLiteral("198.51.100.7");
const QString neighbour = QStringLiteral("198.51.100.8");
// The exact text a successful check answers with; an attempt counts as accepted only when the
// answer equals it.
const QString signedIn = QStringLiteral("有效期至 2030-07-15");

// One sign-in attempt for "demo", after moving the clock on by `afterSeconds`.
struct Attempt {
    // How many times the same attempt is sent; the clock moves only once, before the first of
    // them.
    int repeat;
    // A reference, so it must bind to one of the namespace-level addresses, which outlive every
    // case.
    const QString& address;
    bool rightPassword;
    int afterSeconds;
    // The expected outcome for every repeat in the group, not just the last.
    bool accepted;
};

// The account check in-process, at the test's moment, with the operator's brake settings.
class SignInBrakeAnswers : public DatabaseFixture {
protected:
    SignInBrakeAnswers() {
        // Set before any sign-in, so the brake's windows are measured on the test clock, not real
        // time.
        context.clock = clock.clock();
        NewAccount account;
        account.name = QStringLiteral("demo");
        account.password = QStringLiteral("demo123");
        // Thirty days ahead of the test's now, so expiry never rejects the right password within a
        // case.
        account.expires = testNow().date().addDays(30);
        EXPECT_TRUE(AccountStore(*database, config.protocol).add(account));
    }

    static FormFields form(bool rightPassword) {
        FormFields fields;
        fields.insert(QStringLiteral("UserID"), QStringLiteral("demo"));
        fields.insert(QStringLiteral("Upassword"),
                      rightPassword ? QStringLiteral("demo123") : QStringLiteral("guess1"));
        return fields;
    }

    QString signIn(const QString& address, bool rightPassword) {
        return answerUserCheck(context, form(rightPassword), address, AnswerLanguage::Chinese);
    }

    // Declared before context, so it is already built when context takes it.
    AppConfig config = portZeroConfig();
    ServiceContext context{*database, config};
};

TEST_F(SignInBrakeAnswers, WrongPasswordsFromOneAddressBrakeThatAddressForTheAccount) {
    struct Case {
        const char* name;
        // Empty means the default count "5", filled in by value_or below; likewise "60" seconds
        // for the brake.
        std::optional<const char*> failures;
        std::optional<const char*> brakeSeconds;
        std::vector<Attempt> attempts;
    };
    const std::vector<Case> cases = {
        {"engages after five, holds for the right password",
         {},
         {},
         {{5, attacker, false, 0, false}, {1, attacker, true, 0, false}, {1, attacker, true, 59, false}}},
        {"lifts after the brake time", {}, {}, {{5, attacker, false, 0, false}, {1, attacker, true, 60, true}}},
        {"the fifth guess itself is still checked",
         {},
         {},
         {{4, attacker, false, 0, false}, {1, attacker, true, 0, true}}},
        {"another address is unaffected", {}, {}, {{7, attacker, false, 0, false}, {1, neighbour, true, 0, true}}},
        {"a right password starts the count again",
         {},
         {},
         {{4, attacker, false, 0, false},
          {1, attacker, true, 0, true},
          {4, attacker, false, 0, false},
          {1, attacker, true, 0, true}}},
        {"guesses further apart than the brake time do not add up",
         {},
         {},
         {{4, attacker, false, 0, false}, {1, attacker, false, 61, false}, {1, attacker, true, 0, true}}},
        {"the operator's count and time",
         "2",
         "10",
         {{2, attacker, false, 0, false}, {1, attacker, true, 9, false}, {1, attacker, true, 1, true}}},
        {"zero failures turns the brake off", "0", {}, {{50, attacker, false, 0, false}, {1, attacker, true, 0, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both settings are stored for every case, so one case's operator values never leak into
        // the next.
        storeSetting(*database, QStringLiteral("signin-failures"), QLatin1String(c.failures.value_or("5")));
        storeSetting(*database, QStringLiteral("signin-brake"), QLatin1String(c.brakeSeconds.value_or("60")));
        // Every case starts on a fresh pair: an hour after the last one, from a fresh brake.
        clock.advanceMs(3'600'000);
        // Clears the count for the one pair the cases brake; the neighbouring address only ever
        // signs in with the right password.
        context.signInBrake.recordSuccess(attacker, QStringLiteral("demo"));
        int index = 0;
        for (const Attempt& attempt : c.attempts) {
            // Widened to qint64 before multiplying; afterSeconds is relative to the previous
            // group, so "59" then "60" in two cases both measure from the guesses.
            clock.advanceMs(qint64(attempt.afterSeconds) * 1000);
            for (int i = 0; i < attempt.repeat; ++i)
                EXPECT_EQ(signIn(attempt.address, attempt.rightPassword) == signedIn, attempt.accepted)
                    << "attempt group " << index;
            ++index;
        }
    }
}

// Six wrong guesses in all, then the right password: the braked answer must be byte for byte the
// wrong-password answer, "error", so a client cannot tell braking from a bad password.
TEST_F(SignInBrakeAnswers, TheBrakeAnswersExactlyLikeAWrongPassword) {
    const QString wrong = signIn(attacker, false);
    for (int i = 0; i < 5; ++i)
        signIn(attacker, false);
    EXPECT_EQ(signIn(attacker, true), wrong);
    EXPECT_EQ(wrong, QStringLiteral("error"));
}

// Five wrong sign-ins brake the pair for every answer that checks the password: change and top-up
// answer "1" even with the right password, while the same change from the neighbouring address
// succeeds with "ok".
TEST_F(SignInBrakeAnswers, TopUpAndPasswordChangeAreBrakedToo) {
    for (int i = 0; i < 5; ++i)
        signIn(attacker, false);
    FormFields change = form(true);
    change.insert(QStringLiteral("Upassword1"), QStringLiteral("newpass1"));
    change.insert(QStringLiteral("Upassword2"), QStringLiteral("newpass1"));
    EXPECT_EQ(answerPasswordChange(context, change, attacker), QStringLiteral("1"));
    EXPECT_EQ(answerTopUp(context, form(true), attacker), QStringLiteral("1"));
    EXPECT_EQ(answerPasswordChange(context, change, neighbour), QStringLiteral("ok"));
}

TEST(SignInBrake, GuessesCountBeforeTheirAnswerIsKnown) {
    // Parallel requests all pass admit() before any of them is found wrong.
    SignInBrake brake;
    int admitted = 0;
    for (int i = 0; i < 20; ++i)
        admitted += brake.admit(attacker, QStringLiteral("demo"), 1000, 5, 60'000);
    EXPECT_EQ(admitted, 5);
}

TEST(SignInBrake, TrackedPairsStayWithinCapacityAndABrakeOutlivesAFlood) {
    // Capacity 16: at most sixteen address-and-name pairs are tracked at once.
    SignInBrake brake(16);
    for (int i = 0; i < 5; ++i)
        brake.admit(attacker, QStringLiteral("demo"), 1000, 5, 60'000);
    const QString longName(10'000, QLatin1Char('x'));
    // Two thousand distinct pairs, each name over ten thousand characters, push well past the
    // capacity.
    for (int i = 0; i < 2'000; ++i)
        brake.admit(neighbour, longName + QString::number(i), 1000 + i, 5, 60'000);
    EXPECT_LE(brake.trackedPairs(), 16u);
    // Still braked at 20,000 ms, and free at 61,000 ms, which is 1000 ms plus the 60,000 ms brake,
    // so the flood did not evict the braked pair.
    EXPECT_FALSE(brake.admit(attacker, QStringLiteral("demo"), 20'000, 5, 60'000));
    EXPECT_TRUE(brake.admit(attacker, QStringLiteral("demo"), 61'000, 5, 60'000));
}

} // namespace
} // namespace qovane::service::testing
