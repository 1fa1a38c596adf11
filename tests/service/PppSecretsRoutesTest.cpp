/*
 * Runs the service with a PppSecretsFile attached and checks the chap-secrets file through the
 * HTTP scripts. An ipcheck on the marknum-2 line issues a password that is listed in the file, a
 * stopcheck for that account withdraws it, and credentials more than a day old vanish at the next
 * rewrite. SetUp seeds two accounts and three lines, opens the secrets file at the test clock's
 * time, and only then creates the service, attaches the file and starts it. UnwritablePppSecrets
 * places the file in a missing folder, to check that answers stay the same while each failure is
 * reported.
 */
#include "ServiceTestSupport.h"
#include "tests/support/QtPrinters.h"

#include "core/text/Base64Text.h"
#include "core/text/TextTools.h"
#include "protocol/Scramble.h"
#include "server/LineStore.h"
#include "server/PppSecretsFile.h"
#include "server/PppSecretsText.h"

#include <QFile>

namespace qovane::service::testing {
namespace {

// The service over loopback HTTP with a secrets file, at the test's clock.
class PppSecretsRoutes : public RunningServiceFixture {
protected:
    void SetUp() override {
        addAccount(QStringLiteral("demo"), QStringLiteral("demo123"), testNow().date().addDays(30), 3);
        addAccount(QStringLiteral("other"), QStringLiteral("other12"), testNow().date().addDays(30));
        LineStore lines(*database);
        const std::pair<const char*, const char*> hostsAndMarknums[] = {
            {"127.0.1.1", "1"}, {"127.0.1.2", "2"}, {"127.0.1.8", "8"}};
        for (const auto& [host, marknum] : hostsAndMarknums)
            lines.add({QStringLiteral("香港"),
                       QLatin1String(host),
                       QLatin1String(host),
                       QStringLiteral("90%"),
                       QLatin1String(marknum),
                       QStringLiteral("1"),
                       QStringLiteral("1"),
                       {}});
        // Messages are appended under reportsMutex, and the last test reads them under the same
        // lock.
        secrets = std::make_unique<PppSecretsFile>(secretsPath(), [this](const QString& message) {
            std::lock_guard guard(reportsMutex);
            reports.append(message);
        });
        // The result of open is not asserted here, because in UnwritablePppSecrets it fails and
        // its report is counted.
        secrets->open(clock.now().toMSecsSinceEpoch());
        // The service is created and started here, after the secrets file is attached, so the
        // first request already sees the file.
        service = std::make_unique<LineService>(*database, config, QStringLiteral("127.0.0.1"), clock.clock());
        service->setPppSecrets(secrets.get());
        service->start();
    }

    // Virtual so the subclass can move the file. SetUp runs after construction, so the override is
    // used there.
    virtual QString secretsPath() const { return folder.filePath(QStringLiteral("chap-secrets")); }

    // The answer and, for an issued password, the password the client unscrambles from it.
    std::pair<QString, QString> authorize(const QString& host, const QString& name, const QString& password) {
        const QString answer =
            postText("ipcheckqv61032.php", {{QStringLiteral("serverip"), host},
                                            {QStringLiteral("username"), name},
                                            {QStringLiteral("Upassword"), password},
                                            {QStringLiteral("checkcode"), expectedCheckCode(name, password)}});
        // An own-credentials or error answer has no second part after the separator, so the
        // password returned is empty.
        const QStringList parts = splitText(answer, config.protocol.issuedCredentialsSeparator, 2);
        if (parts.size() < 2 || parts.at(1).isEmpty())
            return {answer, QString()};
        return {answer, unscramblePassword(parts.at(1), config.protocol.scramble)};
    }

    QString authorizeDemo() {
        return authorize(QStringLiteral("127.0.1.2"), QStringLiteral("demo"), QStringLiteral("demo123")).second;
    }

    QString endSession(const QString& account, qint64 onlineMs) {
        return postText("stopcheckqv61032.php", {{QStringLiteral("serverip"), QStringLiteral("127.0.1.2")},
                                                 {QStringLiteral("clientip"), QStringLiteral("192.168.1.5")},
                                                 {QStringLiteral("uniqueid"), QStringLiteral("u-%1").arg(account)},
                                                 {QStringLiteral("username"), account},
                                                 {QStringLiteral("xmitdata"), QStringLiteral("10")},
                                                 {QStringLiteral("recvdata"), QStringLiteral("20")},
                                                 {QStringLiteral("onlinetime"), QString::number(onlineMs)}});
    }

    QList<IssuedSecret> listed() const {
        QFile file(secretsPath());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return ppp::readBlock(file.readAll());
    }

    qint64 nowMs() const { return clock.now().toMSecsSinceEpoch(); }

    std::unique_ptr<PppSecretsFile> secrets;
    std::mutex reportsMutex;
    QStringList reports;
};

TEST_F(PppSecretsRoutes, OnlyAnIssuedPasswordIsListedAndItIsTheOneTheClientDials) {
    const QString password = authorizeDemo();
    ASSERT_EQ(password.size(), 12);
    EXPECT_EQ(listed(), QList<IssuedSecret>({{QStringLiteral("qvdemo"), password, nowMs()}}));

    const std::pair<const char*, const char*> noIssuedPassword[] = {
        {"127.0.1.1", "demo123"}, {"127.0.1.8", "demo123"}, {"192.0.2.1", "demo123"}, {"127.0.1.2", "wrong"}};
    for (const auto& [host, accountPassword] : noIssuedPassword) {
        authorize(QLatin1String(host), QStringLiteral("other"), QLatin1String(accountPassword));
        authorize(QLatin1String(host), QStringLiteral("demo"), QLatin1String(accountPassword));
    }
    EXPECT_EQ(listed(), QList<IssuedSecret>({{QStringLiteral("qvdemo"), password, nowMs()}}));
    EXPECT_TRUE(reports.isEmpty());
}

TEST_F(PppSecretsRoutes, TheSessionEndWithdrawsTheAccountsCredentialOnly) {
    const QString demoPassword = authorizeDemo();
    clock.advanceMs(1000);
    const QString otherPassword =
        authorize(QStringLiteral("127.0.1.2"), QStringLiteral("other"), QStringLiteral("other12")).second;
    clock.advanceMs(10 * 60 * 1000);
    // Ending the session of an account with no credential answers ok and leaves both entries.
    EXPECT_EQ(endSession(QStringLiteral("nobody"), 60000), QStringLiteral("ok"));
    EXPECT_EQ(listed().size(), 2);
    // demo was issued at T, other at T + 1000, and now is T + 601000. An online time of 599500 ms
    // puts the session start at T + 1500, after demo's issue, so only demo's entry goes.
    EXPECT_EQ(endSession(QStringLiteral("demo"), 10 * 60 * 1000 - 500), QStringLiteral("ok"));
    ASSERT_EQ(listed().size(), 1);
    EXPECT_EQ(listed().at(0).dialName, QStringLiteral("qvother"));
    EXPECT_EQ(listed().at(0).password, otherPassword);
}

TEST_F(PppSecretsRoutes, AnotherComputersFreshCredentialOutlivesAnOldSessionsEnd) {
    authorizeDemo();
    clock.advanceMs(2 * 60 * 60 * 1000);
    // The second issue replaces the first by name. The earlier session's start is two hours back,
    // before this issue, so it is left alone.
    const QString fresh = authorizeDemo();
    clock.advanceMs(100);
    // The first computer's session, online since two hours, ends just after.
    EXPECT_EQ(endSession(QStringLiteral("demo"), 2 * 60 * 60 * 1000), QStringLiteral("ok"));
    EXPECT_EQ(listed(), QList<IssuedSecret>({{QStringLiteral("qvdemo"), fresh, nowMs() - 100}}));
}

TEST_F(PppSecretsRoutes, CredentialsOfADayAgoAreGoneAtTheNextRewrite) {
    authorizeDemo();
    // Just over 24 hours later, the rewrite caused by other's issue drops demo's entry.
    clock.advanceMs(24LL * 60 * 60 * 1000 + 1);
    const QString otherPassword =
        authorize(QStringLiteral("127.0.1.2"), QStringLiteral("other"), QStringLiteral("other12")).second;
    EXPECT_EQ(listed(), QList<IssuedSecret>({{QStringLiteral("qvother"), otherPassword, nowMs()}}));
}

// The secrets file sits in a folder that does not exist.
class UnwritablePppSecrets : public PppSecretsRoutes {
protected:
    QString secretsPath() const override { return folder.filePath(QStringLiteral("missing/chap-secrets")); }
};

TEST_F(UnwritablePppSecrets, TheAnswerIsUnchangedAndEachFailureReportedOnce) {
    // Opening in the missing folder has already made one report.
    ASSERT_EQ(reports.size(), 1); // opening
    const auto [answer, password] =
        authorize(QStringLiteral("127.0.1.2"), QStringLiteral("demo"), QStringLiteral("demo123"));
    // The answer still carries the issued name and a 12-character password even though the file
    // could not be written.
    EXPECT_EQ(
        base64DecodeText(base64DecodeText(splitText(answer, config.protocol.issuedCredentialsSeparator, 2).at(0))),
        QStringLiteral("qvdemo"));
    EXPECT_EQ(password.size(), 12);
    EXPECT_EQ(endSession(QStringLiteral("demo"), 1000), QStringLiteral("ok"));
    std::lock_guard guard(reportsMutex);
    // Three reports, one each for open, issue and endSession, and none of them contains the issued
    // password.
    EXPECT_EQ(reports.size(), 3) << reports.join(QLatin1Char('\n')).toStdString();
    for (const QString& report : reports)
        EXPECT_FALSE(report.contains(password)) << report.toStdString();
}

} // namespace
} // namespace qovane::service::testing
