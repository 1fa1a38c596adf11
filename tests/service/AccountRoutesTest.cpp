/*
 * Drives the account routes of a running test service over HTTP: sign-in, self-registration,
 * top-up with a card and password change, each answered with a short text code. The fixture seeds
 * accounts whose expiry dates are relative to today. The tests compare each answer, then read the
 * stored account back through AccountStore over the same database. TopUp adds cards with their own
 * day counts and last usable days on top of the same accounts.
 */
#include "ServiceTestSupport.h"
#include "tests/support/QtPrinters.h"

#include "server/AccountStore.h"
#include "server/CardStore.h"
#include "server/ServiceSettings.h"
#include "server/SessionStore.h"

namespace qovane::service::testing {
namespace {

// Computed once from testNow(); the expected dates in the answers follow from it: demo expires 30
// days later, lastday on this day, expired the day before.
const QDate today = testNow().date();

class AccountRoutes : public RunningServiceFixture {
protected:
    // trial0 and trial1 differ only in the fifth argument, 0 against 1, and trial0 is answered as
    // used up from the start; the last account's sixth argument is a text that its sign-in returns
    // in place of the date.
    void SetUp() override {
        RunningServiceFixture::SetUp();
        addAccount(QStringLiteral("demo"), QStringLiteral("demo123"), today.addDays(30));
        addAccount(QStringLiteral("lastday"), QStringLiteral("lastday1"), today);
        addAccount(QStringLiteral("expired"), QStringLiteral("expired1"), today.addDays(-1));
        addAccount(QStringLiteral("trial0"), QStringLiteral("trial0pw"), today.addDays(1), 1, 0);
        addAccount(QStringLiteral("trial1"), QStringLiteral("trial1pw"), today.addDays(1), 1, 1);
        addAccount(QStringLiteral("张三"), QStringLiteral("密码123"), today.addDays(1), 1, std::nullopt,
                   QStringLiteral("欢迎，张三"));
    }

    QString signIn(const std::string& script, const QString& name, const QString& password) {
        // Posts the two sign-in fields to the given script and returns the answer as text.
        return postText(script, {{QStringLiteral("UserID"), name}, {QStringLiteral("Upassword"), password}});
    }

    // A fresh store on the service's database, so it sees what the routes committed.
    std::optional<Account> account(const QString& name) { return AccountStore(*database, config.protocol).find(name); }
};

TEST_F(AccountRoutes, SignInAnswers) {
    // Both Chinese-language scripts give the same text and the English one its own; a name
    // differing only in case is refused, so names match exactly; an account still signs in on its
    // expiry day; an expired one gets expire in every language; the custom text comes back
    // unchanged even from the English script.
    struct Case {
        const char* script;
        QString name;
        QString password;
        QString expected;
    } const cases[] = {
        {"usercheckqv61032.php", QStringLiteral("demo"), QStringLiteral("demo123"),
         QStringLiteral("有效期至 2030-07-15")},
        {"usercheckqv61032_tw.php", QStringLiteral("demo"), QStringLiteral("demo123"),
         QStringLiteral("有效期至 2030-07-15")},
        {"usercheckqv61032_en.php", QStringLiteral("demo"), QStringLiteral("demo123"),
         QStringLiteral("Valid until 2030-07-15")},
        {"usercheckqv61032.php", QStringLiteral("demo"), QStringLiteral("demo124"), QStringLiteral("error")},
        {"usercheckqv61032.php", QStringLiteral("Demo"), QStringLiteral("demo123"), QStringLiteral("error")},
        {"usercheckqv61032.php", QStringLiteral("nobody"), QStringLiteral("demo123"), QStringLiteral("error")},
        {"usercheckqv61032.php", QString(), QString(), QStringLiteral("error")},
        {"usercheckqv61032.php", QStringLiteral("lastday"), QStringLiteral("lastday1"),
         QStringLiteral("有效期至 2030-06-15")},
        {"usercheckqv61032.php", QStringLiteral("expired"), QStringLiteral("expired1"), QStringLiteral("expire")},
        {"usercheckqv61032_en.php", QStringLiteral("expired"), QStringLiteral("expired1"), QStringLiteral("expire")},
        {"usercheckqv61032.php", QStringLiteral("trial0"), QStringLiteral("trial0pw"), QStringLiteral("useup")},
        {"usercheckqv61032.php", QStringLiteral("trial1"), QStringLiteral("trial1pw"),
         QStringLiteral("有效期至 2030-06-16")},
        {"usercheckqv61032_en.php", QStringLiteral("张三"), QStringLiteral("密码123"), QStringLiteral("欢迎，张三")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(signIn(c.script, c.name, c.password), c.expected) << c.script << " " << c.name.toStdString();
}

TEST_F(AccountRoutes, ATestAccountIsUsedUpOnceItsMinutesAreOnline) {
    SessionStore sessions(*database);
    // Reports under two session names add up for one account: 59,999 still lets it sign in, and
    // one more, 60,000 in total, makes it used up.
    sessions.recordReport({QStringLiteral("a"), QStringLiteral("trial1"), {}, {}, {}, 0, 0, 59'999}, 100'000'000);
    EXPECT_NE(signIn("usercheckqv61032.php", QStringLiteral("trial1"), QStringLiteral("trial1pw")),
              QStringLiteral("useup"));
    sessions.recordReport({QStringLiteral("b"), QStringLiteral("trial1"), {}, {}, {}, 0, 0, 1}, 100'000'000);
    EXPECT_EQ(signIn("usercheckqv61032.php", QStringLiteral("trial1"), QStringLiteral("trial1pw")),
              QStringLiteral("useup"));
}

TEST_F(AccountRoutes, AnswersAreSentInGbk) {
    const HttpAnswer answer =
        postScript("usercheckqv61032.php", {{QStringLiteral("UserID"), QStringLiteral("demo")},
                                            {QStringLiteral("Upassword"), QStringLiteral("demo123")}});
    // "有效期至" in GBK.
    EXPECT_TRUE(answer.body.startsWith(QByteArray::fromHex("d3d0d0a7c6dad6c1"))) << answer.body.toHex().toStdString();
}

// The same contact fields every time; the address holds quotes so the test can show it is stored
// exactly as sent.
Fields registration(const QString& name, const QString& password, const QString& repeated) {
    return {{QStringLiteral("UserID"), name},
            {QStringLiteral("Upassword"), password},
            {QStringLiteral("Upassword2"), repeated},
            {QStringLiteral("User_True"), QStringLiteral("李四")},
            {QStringLiteral("User_Mobile"), QStringLiteral("13800000000")},
            {QStringLiteral("Email_Address"), QStringLiteral("li@example.com")},
            {QStringLiteral("User_QQ"), QStringLiteral("10001")},
            {QStringLiteral("User_Address"), QStringLiteral("北京 'quoted'")},
            {QStringLiteral("usersid"), QStringLiteral("S-1-5-21")},
            {QStringLiteral("usermac"), QStringLiteral("00-11-22-33-44-55")},
            {QStringLiteral("userpcname"), QStringLiteral("PC-01")},
            {QStringLiteral("userosname"), QStringLiteral("Windows 7")}};
}

TEST_F(AccountRoutes, RegistrationRefusals) {
    // Answer 2 means the name is taken, including a non-ASCII name already in use; 0 covers a name
    // with a space, an unused non-ASCII name, a name with a quote and comment marker, an empty
    // name, a five-character password and a repeat that differs.
    struct Case {
        QString name;
        QString password;
        QString repeated;
        QString expected;
    } const cases[] = {
        {QStringLiteral("demo"), QStringLiteral("secret1"), QStringLiteral("secret1"), QStringLiteral("2")},
        {QStringLiteral("张三"), QStringLiteral("secret1"), QStringLiteral("secret1"), QStringLiteral("2")},
        {QStringLiteral("new user"), QStringLiteral("secret1"), QStringLiteral("secret1"), QStringLiteral("0")},
        {QStringLiteral("李四"), QStringLiteral("secret1"), QStringLiteral("secret1"), QStringLiteral("0")},
        {QStringLiteral("x'--"), QStringLiteral("secret1"), QStringLiteral("secret1"), QStringLiteral("0")},
        {QString(), QStringLiteral("secret1"), QStringLiteral("secret1"), QStringLiteral("0")},
        {QStringLiteral("newuser"), QStringLiteral("short"), QStringLiteral("short"), QStringLiteral("0")},
        {QStringLiteral("newuser"), QStringLiteral("secret1"), QStringLiteral("secret2"), QStringLiteral("0")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(postText("user_self_new_saveqv61032.php", registration(c.name, c.password, c.repeated)), c.expected)
            << c.name.toStdString();
    // None of the refused registrations may have left an account behind.
    EXPECT_FALSE(account(QStringLiteral("newuser")));
}

TEST_F(AccountRoutes, RegistrationCreatesATestAccount) {
    ASSERT_EQ(postText("user_self_new_saveqv61032.php",
                       registration(QStringLiteral("New01"), QStringLiteral("secret1"), QStringLiteral("secret1"))),
              QStringLiteral("ok"));
    const auto created = account(QStringLiteral("New01"));
    ASSERT_TRUE(created);
    // A registered account starts as a test account: 60 test minutes, expiry tomorrow and an
    // online limit of 1.
    EXPECT_EQ(created->testMinutes, 60);
    EXPECT_EQ(created->expires, today.addDays(1));
    EXPECT_EQ(created->onlineLimit, 1);
    const auto contact = AccountStore(*database, config.protocol).contact(QStringLiteral("New01"));
    ASSERT_TRUE(contact);
    EXPECT_EQ(contact->trueName, QStringLiteral("李四"));
    EXPECT_EQ(contact->address, QStringLiteral("北京 'quoted'"));
    EXPECT_EQ(contact->machineMac, QStringLiteral("00-11-22-33-44-55"));
    EXPECT_EQ(contact->machineOs, QStringLiteral("Windows 7"));
    // Signing in shows tomorrow's date, as for the seeded trial1.
    EXPECT_EQ(signIn("usercheckqv61032.php", QStringLiteral("New01"), QStringLiteral("secret1")),
              QStringLiteral("有效期至 2030-06-16"));
}

TEST_F(AccountRoutes, RegistrationIsRefusedWhileClosed) {
    // With the registration setting off, the route answers 1 and creates nothing, even for a
    // request that would otherwise pass.
    storeSetting(*database, QStringLiteral("registration"), QStringLiteral("off"));
    EXPECT_EQ(postText("user_self_new_saveqv61032.php",
                       registration(QStringLiteral("New02"), QStringLiteral("secret1"), QStringLiteral("secret1"))),
              QStringLiteral("1"));
    EXPECT_FALSE(account(QStringLiteral("New02")));
}

class TopUp : public AccountRoutes {
protected:
    // Card arguments are number, card password, days added and the last day the card can be used;
    // CARDFOREVER passes an empty date and still works below.
    void SetUp() override {
        AccountRoutes::SetUp();
        CardStore cards(*database);
        ASSERT_TRUE(cards.add(QStringLiteral("CARD30"), QStringLiteral("cardpw30"), 30, today.addDays(10)));
        ASSERT_TRUE(cards.add(QStringLiteral("CARDLASTDAY"), QStringLiteral("cardpwld"), 5, today));
        ASSERT_TRUE(cards.add(QStringLiteral("CARDOLD"), QStringLiteral("cardpwold"), 30, today.addDays(-1)));
        ASSERT_TRUE(cards.add(QStringLiteral("CARDFOREVER"), QStringLiteral("cardpwff"), 7, {}));
    }

    // Posts the account and card credentials to the top-up script and returns the answer as text.
    QString topUp(const QString& name, const QString& password, const QString& card, const QString& cardPassword) {
        return postText("reckon_new_saveqv61032.php", {{QStringLiteral("UserID"), name},
                                                       {QStringLiteral("Upassword"), password},
                                                       {QStringLiteral("mycardid"), card},
                                                       {QStringLiteral("mycardpass"), cardPassword}});
    }
};

TEST_F(TopUp, Refusals) {
    // Answer 1 means the account name or password is wrong, 2 an unknown card or a wrong card
    // password, 3 a card past its last day.
    struct Case {
        QString name;
        QString password;
        QString card;
        QString cardPassword;
        QString expected;
    } const cases[] = {
        {QStringLiteral("demo"), QStringLiteral("wrong1"), QStringLiteral("CARD30"), QStringLiteral("cardpw30"),
         QStringLiteral("1")},
        {QStringLiteral("nobody"), QStringLiteral("demo123"), QStringLiteral("CARD30"), QStringLiteral("cardpw30"),
         QStringLiteral("1")},
        {QStringLiteral("demo"), QStringLiteral("demo123"), QStringLiteral("NOCARD"), QStringLiteral("cardpw30"),
         QStringLiteral("2")},
        {QStringLiteral("demo"), QStringLiteral("demo123"), QStringLiteral("CARD30"), QStringLiteral("cardpw31"),
         QStringLiteral("2")},
        {QStringLiteral("demo"), QStringLiteral("demo123"), QStringLiteral("CARDOLD"), QStringLiteral("cardpwold"),
         QStringLiteral("3")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(topUp(c.name, c.password, c.card, c.cardPassword), c.expected)
            << c.name.toStdString() << " " << c.card.toStdString();
    // No refused top-up may have changed the account.
    EXPECT_EQ(account(QStringLiteral("demo"))->expires, today.addDays(30));
}

TEST_F(TopUp, ACardExtendsFromTheLaterOfTodayAndTheExpiryOnce) {
    EXPECT_EQ(
        topUp(QStringLiteral("demo"), QStringLiteral("demo123"), QStringLiteral("CARD30"), QStringLiteral("cardpw30")),
        QStringLiteral("ok"));
    // demo still had 30 days left, so the card's 30 days count from its expiry: 30 + 30 = 60.
    EXPECT_EQ(account(QStringLiteral("demo"))->expires, today.addDays(60));
    // A card already used is answered like an unknown one.
    EXPECT_EQ(topUp(QStringLiteral("expired"), QStringLiteral("expired1"), QStringLiteral("CARD30"),
                    QStringLiteral("cardpw30")),
              QStringLiteral("2"));
    EXPECT_EQ(topUp(QStringLiteral("expired"), QStringLiteral("expired1"), QStringLiteral("CARDLASTDAY"),
                    QStringLiteral("cardpwld")),
              QStringLiteral("ok"));
    // expired ended yesterday, so its 5 days count from today; a card is still usable on its last
    // day.
    EXPECT_EQ(account(QStringLiteral("expired"))->expires, today.addDays(5));
    EXPECT_EQ(topUp(QStringLiteral("demo"), QStringLiteral("demo123"), QStringLiteral("CARDFOREVER"),
                    QStringLiteral("cardpwff")),
              QStringLiteral("ok"));
    // 60 + 7 from the previous expiry; a card without a last day is accepted.
    EXPECT_EQ(account(QStringLiteral("demo"))->expires, today.addDays(67));
    // The renewed account signs in again and shows its new date.
    EXPECT_EQ(signIn("usercheckqv61032.php", QStringLiteral("expired"), QStringLiteral("expired1")),
              QStringLiteral("有效期至 2030-06-20"));
}

TEST_F(AccountRoutes, PasswordChange) {
    // Cases run in order against the same account: wrong current password gives 1, mismatch 0, too
    // short 0, then a change to a non-ASCII password succeeds, after which the old current
    // password is wrong and gets 1.
    struct Case {
        QString password;
        QString first;
        QString second;
        QString expected;
    } const cases[] = {
        {QStringLiteral("wrong12"), QStringLiteral("newpass1"), QStringLiteral("newpass1"), QStringLiteral("1")},
        {QStringLiteral("demo123"), QStringLiteral("newpass1"), QStringLiteral("newpass2"), QStringLiteral("0")},
        {QStringLiteral("demo123"), QStringLiteral("short"), QStringLiteral("short"), QStringLiteral("0")},
        {QStringLiteral("demo123"), QStringLiteral("新密码abc"), QStringLiteral("新密码abc"), QStringLiteral("ok")},
        {QStringLiteral("demo123"), QStringLiteral("other12"), QStringLiteral("other12"), QStringLiteral("1")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(postText("mypass_saveqv61032.php", {{QStringLiteral("UserID"), QStringLiteral("demo")},
                                                      {QStringLiteral("Upassword"), c.password},
                                                      {QStringLiteral("Upassword1"), c.first},
                                                      {QStringLiteral("Upassword2"), c.second}}),
                  c.expected)
            << c.first.toStdString();
    EXPECT_EQ(signIn("usercheckqv61032.php", QStringLiteral("demo"), QStringLiteral("demo123")),
              QStringLiteral("error"));
    EXPECT_NE(signIn("usercheckqv61032.php", QStringLiteral("demo"), QStringLiteral("新密码abc")),
              QStringLiteral("error"));
    // The stored view token follows the change, recomputed from the name and the new password.
    EXPECT_EQ(account(QStringLiteral("demo"))->viewToken,
              expectedViewToken(QStringLiteral("demo"), QStringLiteral("新密码abc")));
}

} // namespace
} // namespace qovane::service::testing
