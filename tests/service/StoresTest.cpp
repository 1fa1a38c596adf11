/*
 * Checks the account, card, line and session stores against a fixture database, and that an
 * unusable path fails to open. The account helper builds a NewAccount with a fixed expiry for each
 * test. allDatabaseBytes reads the database file and its write-ahead log raw, so a test can search
 * for text that should never be stored. Session tests pass the report's online time and the
 * current time in milliseconds, and check the start times the store derives from them.
 */
#include "ServiceTestSupport.h"
#include "tests/support/QtPrinters.h"

#include "server/AccountStore.h"
#include "server/CardStore.h"
#include "server/LineStore.h"
#include "server/SessionStore.h"

#include <QDir>
#include <QFile>

namespace qovane::service::testing {
namespace {

class Stores : public DatabaseFixture {
protected:
    NewAccount account(const QString& name, const QString& password) {
        NewAccount created;
        created.name = name;
        created.password = password;
        created.expires = QDate(2031, 1, 1);
        return created;
    }

    // Everything SQLite has written, including the write-ahead log.
    QByteArray allDatabaseBytes() {
        QByteArray bytes;
        for (const QString& suffix : {QString(), QStringLiteral("-wal")}) {
            QFile file(databasePath() + suffix);
            if (file.open(QIODevice::ReadOnly))
                bytes += file.readAll();
        }
        return bytes;
    }

    // Declared before accounts, which is built from it.
    ProtocolConstants protocol;
    AccountStore accounts{*database, protocol};
};

// The names mix quotes, SQL text, the LIKE wildcards % and _, and non-Latin characters; each must
// come back exactly.
TEST_F(Stores, AwkwardNamesAreStoredAndFoundExactly) {
    const QString names[] = {QStringLiteral("o'brien"), QStringLiteral("张三"), QStringLiteral("a\"b"),
                             QStringLiteral("x'); DROP TABLE accounts;--"), QStringLiteral("100%_%")};
    for (const QString& name : names)
        ASSERT_TRUE(accounts.add(account(name, QStringLiteral("pass'word"))));
    for (const QString& name : names) {
        const auto found = accounts.authenticate(name, QStringLiteral("pass'word"));
        ASSERT_TRUE(found) << name.toStdString();
        EXPECT_EQ(found->name, name);
    }
    // "100%" must not find "100%_%", so lookups compare whole names rather than match patterns,
    // and "O'BRIEN" shows they are case-sensitive.
    EXPECT_FALSE(accounts.find(QStringLiteral("100%")));
    EXPECT_FALSE(accounts.find(QStringLiteral("O'BRIEN")));
}

TEST_F(Stores, AuthenticationNeedsTheExactPassword) {
    ASSERT_TRUE(accounts.add(account(QStringLiteral("demo"), QStringLiteral("demo123"))));
    EXPECT_TRUE(accounts.authenticate(QStringLiteral("demo"), QStringLiteral("demo123")));
    // A longer, shorter, recased or empty password each fail, and so does an unknown name.
    for (const QString& wrong :
         {QStringLiteral("demo1234"), QStringLiteral("Demo123"), QString(), QStringLiteral("demo12")})
        EXPECT_FALSE(accounts.authenticate(QStringLiteral("demo"), wrong)) << wrong.toStdString();
    EXPECT_FALSE(accounts.authenticate(QStringLiteral("nobody"), QStringLiteral("demo123")));
}

TEST_F(Stores, ANameIsTakenOnce) {
    ASSERT_TRUE(accounts.add(account(QStringLiteral("demo"), QStringLiteral("first1"))));
    // The second add fails and leaves the first password in force.
    EXPECT_FALSE(accounts.add(account(QStringLiteral("demo"), QStringLiteral("second2"))));
    EXPECT_TRUE(accounts.authenticate(QStringLiteral("demo"), QStringLiteral("first1")));
}

TEST_F(Stores, PasswordsNeverReachTheFileInClear) {
    const QString password = QStringLiteral("Zq8SecretValue");
    const QString cardPassword = QStringLiteral("Kc7CardSecret");
    ASSERT_TRUE(accounts.add(account(QStringLiteral("demo"), password)));
    // The password is changed too, so neither the first write nor the update may leave it in the
    // file.
    accounts.setPassword(QStringLiteral("demo"), password + QStringLiteral("2"));
    ASSERT_TRUE(CardStore(*database).add(QStringLiteral("CARD1"), cardPassword, 30, {}));
    const QByteArray bytes = allDatabaseBytes();
    // The card number is stored as given; finding it proves the raw bytes really hold the written
    // rows, so the absence checks below mean something.
    ASSERT_TRUE(bytes.contains("CARD1"));
    EXPECT_FALSE(bytes.contains(password.toUtf8()));
    EXPECT_FALSE(bytes.contains(cardPassword.toUtf8()));
}

TEST_F(Stores, DerivedProtocolValuesFollowThePassword) {
    ASSERT_TRUE(accounts.add(account(QStringLiteral("demo"), QStringLiteral("demo123"))));
    accounts.setPassword(QStringLiteral("demo"), QStringLiteral("newpass1"));
    const auto found = accounts.find(QStringLiteral("demo"));
    ASSERT_TRUE(found);
    // setPassword recomputes both derived values from the new password; the expected helpers give
    // the values for the name and password.
    EXPECT_EQ(found->viewToken, expectedViewToken(QStringLiteral("demo"), QStringLiteral("newpass1")));
    EXPECT_EQ(found->checkCode, expectedCheckCode(QStringLiteral("demo"), QStringLiteral("newpass1")));
    EXPECT_FALSE(accounts.authenticate(QStringLiteral("demo"), QStringLiteral("demo123")));
    EXPECT_TRUE(accounts.authenticate(QStringLiteral("demo"), QStringLiteral("newpass1")));
}

TEST_F(Stores, ContentSurvivesReopening) {
    ASSERT_TRUE(accounts.add(account(QStringLiteral("demo"), QStringLiteral("demo123"))));
    // The first connection is closed before the same path is reopened, so the account must have
    // reached the file.
    database.reset();
    database = std::make_unique<ServiceDatabase>(databasePath());
    EXPECT_TRUE(AccountStore(*database, protocol).authenticate(QStringLiteral("demo"), QStringLiteral("demo123")));
}

TEST(ServiceDatabaseOpen, AnUnusablePathIsADatabaseError) {
    QTemporaryDir folder;
    // A path whose parent folders do not exist and a path that is a folder both throw
    // DatabaseError.
    EXPECT_THROW(ServiceDatabase(folder.filePath(QStringLiteral("missing/folder/service.db"))), DatabaseError);
    EXPECT_THROW(ServiceDatabase{folder.path()}, DatabaseError);
}

TEST_F(Stores, ACardIsSpentOnce) {
    CardStore cards(*database);
    ASSERT_TRUE(cards.add(QStringLiteral("C1"), QStringLiteral("secret"), 30, QDate(2031, 1, 1)));
    // A second add under the same number fails; a card can be marked used only once, and an
    // unknown card not at all.
    EXPECT_FALSE(cards.add(QStringLiteral("C1"), QStringLiteral("other"), 10, {}));
    EXPECT_TRUE(cards.markUsed(QStringLiteral("C1"), QStringLiteral("demo"), 1));
    EXPECT_FALSE(cards.markUsed(QStringLiteral("C1"), QStringLiteral("demo"), 2));
    EXPECT_FALSE(cards.markUsed(QStringLiteral("C2"), QStringLiteral("demo"), 2));
    const auto card = cards.find(QStringLiteral("C1"));
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->used);
    EXPECT_EQ(card->days, 30);
    // The card password is stored so that only passwordMatches confirms it; the day count is kept
    // as given.
    EXPECT_TRUE(passwordMatches(card->password, QStringLiteral("secret")));
}

TEST_F(Stores, LinesKeepTheirOrderAndTheFirstHostWins) {
    LineStore lines(*database);
    const QString hosts[] = {QStringLiteral("10.0.0.2"), QStringLiteral("10.0.0.1"), QStringLiteral("10.0.0.2")};
    for (int i = 0; i < 3; ++i)
        lines.add({QStringLiteral("r"),
                   QStringLiteral("n%1").arg(i),
                   hosts[i],
                   QStringLiteral("9%"),
                   QString::number(i + 1),
                   QStringLiteral("1"),
                   QStringLiteral("1"),
                   {}});
    const QList<LineEntry> all = lines.all();
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all.at(0).name, QStringLiteral("n0"));
    EXPECT_EQ(all.at(2).name, QStringLiteral("n2"));
    // findByHost gives the earliest line for a shared host, not the latest.
    EXPECT_EQ(lines.findByHost(QStringLiteral("10.0.0.2"))->marknum, QStringLiteral("1"));
    EXPECT_FALSE(lines.findByHost(QStringLiteral("10.0.0.9")));
}

// A report for user "demo" with fixed addresses and traffic counts; only the session id and online
// time vary.
SessionReport report(const QString& uniqueId, qint64 onlineMs) {
    return {uniqueId,
            QStringLiteral("demo"),
            QStringLiteral("127.0.1.1"),
            QStringLiteral("10.8.0.2"),
            QStringLiteral("192.168.1.5"),
            100,
            200,
            onlineMs};
}

TEST_F(Stores, SessionsAreUpdatedByReportsAndClosedByTheirEnd) {
    SessionStore sessions(*database);
    // Start is the report time minus the online time: 50,000 minus 1000 gives 49,000.
    sessions.recordReport(report(QStringLiteral("s1"), 1000), 50'000);
    sessions.recordReport(report(QStringLiteral("s1"), 61'000), 110'000);
    sessions.close(report(QStringLiteral("s1"), 62'000), 111'000);
    // A report after the close still updates the online time to 63,000, but does not reopen the
    // session or move its end.
    sessions.recordReport(report(QStringLiteral("s1"), 63'000), 112'000);
    // A session that is only closed is created at its close: 120,000 minus 5000 gives a start of
    // 115,000.
    sessions.close(report(QStringLiteral("never-reported"), 5000), 120'000);

    const QList<SessionRecord> all = sessions.all();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all.at(0).startedAtMs, 49'000);
    EXPECT_EQ(all.at(0).endedAtMs, 111'000);
    EXPECT_EQ(all.at(1).uniqueId, QStringLiteral("never-reported"));
    EXPECT_EQ(all.at(1).startedAtMs, 115'000);
    EXPECT_EQ(all.at(1).endedAtMs, 120'000);
    // Used time sums each session's last online time, and countOnline finds none, since both have
    // ended.
    EXPECT_EQ(sessions.usedOnlineMs(QStringLiteral("demo")), 63'000 + 5000);
    EXPECT_EQ(sessions.countOnline(QStringLiteral("demo"), 0), 0);
}

// countOnline counts the user's unended sessions with time at or after the bound: "old" at 10,000
// counts for 10,000 but not 10,001, and "ended" never counts.
TEST_F(Stores, OnlineSessionsAreTheRecentUnendedOnes) {
    SessionStore sessions(*database);
    sessions.recordReport(report(QStringLiteral("old"), 0), 10'000);
    sessions.recordReport(report(QStringLiteral("new"), 0), 20'000);
    sessions.recordReport(report(QStringLiteral("ended"), 0), 20'000);
    sessions.close(report(QStringLiteral("ended"), 0), 20'000);
    EXPECT_EQ(sessions.countOnline(QStringLiteral("demo"), 10'000), 2);
    EXPECT_EQ(sessions.countOnline(QStringLiteral("demo"), 10'001), 1);
    EXPECT_EQ(sessions.countOnline(QStringLiteral("other"), 0), 0);
}

} // namespace
} // namespace qovane::service::testing
