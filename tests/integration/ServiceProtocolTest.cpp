/*
 * Drives a running qovane-service through ServiceClient, request by request. It covers the network
 * check, account check with its language variants, line lists and their view tokens, and line
 * authorization per line class. It also covers online and session-end reports, registration,
 * top-up, password change, form encoding of awkward passwords, and the page endpoint. One
 * ServiceProcess is built once for the suite with the demo accounts, four test lines and two
 * cards. Every test blocks on its requests with QCoro::waitFor and reads state back through the
 * admin command. The service is shared, so what one test changes stays for the later ones.
 */
#include "tests/support/QtPrinters.h"

#include "core/config/AppConfig.h"
#include "core/text/Base64Text.h"
#include "core/text/TextTools.h"
#include "engine/common/HttpText.h"
#include "engine/common/ServiceClient.h"
#include "protocol/AccountDigests.h"
#include "protocol/NetworkCheckRecord.h"
#include "protocol/Scramble.h"
#include "tests/support/ServiceProcess.h"

#include <QDate>

#include <QCoroTask>

#include <gtest/gtest.h>

#include <memory>

namespace qovane {
namespace {

using testing::ServiceProcess;

const ProtocolConstants protocol;

// One service for the whole suite, with the demo data and a region of test lines, one per
// authorization class. Tests that change accounts use names of their own.
class ServiceProtocolTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        service = std::make_unique<ServiceProcess>();
        service->admin({QStringLiteral("--init-demo")});
        // Each row gives region, name, address, a percentage and then number fields; the group
        // row's "2","1","2","own|01&issued" shows up in the line list as
        // ",96%,2,1|2,own|01&issued".
        const QStringList lines[] = {
            {"测试区", "own 01", "192.0.2.11", "99%", "1", "1", "1"},
            {"测试区", "issued 02", "192.0.2.12", "98%", "2", "2", "1"},
            {"测试区", "user 08", "192.0.2.18", "97%", "8", "3", "1"},
            {"测试区", "group", "192.0.2.20", "96%", "2", "1", "2", "own|01&issued"},
        };
        for (const QStringList& line : lines)
            service->admin(QStringList{QStringLiteral("line"), QStringLiteral("add")} + line);
        // Card passwords go on stdin. Card 1 adds 30 days and is used up by TopUpAnswers; card 2
        // carries --expires and is refused with 3.
        service->admin({QStringLiteral("card"), QStringLiteral("add"), QStringLiteral("CARD00000000000001"),
                        QStringLiteral("-"), QStringLiteral("--days"), QStringLiteral("30")},
                       "cardpass0001\n");
        service->admin({QStringLiteral("card"), QStringLiteral("add"), QStringLiteral("CARD00000000000002"),
                        QStringLiteral("-"), QStringLiteral("--days"), QStringLiteral("30"),
                        QStringLiteral("--expires"), QStringLiteral("2020-01-01")},
                       "cardpass0002\n");
        // A failed start is kept, and every test's SetUp reports it, instead of aborting the suite
        // setup.
        started = service->start();
    }
    static void TearDownTestSuite() { service.reset(); }

    void SetUp() override { ASSERT_TRUE(started) << service->errorText().toStdString(); }

    // The host:port of the system endpoint, which account checks, authorizations, line lists and
    // reports go to.
    static QString mainHost() { return service->hostPort(QStringLiteral("system")); }

    // The '-' argument comes with the password on stdin, ended by a newline.
    static void addUser(const QString& name, const QString& password, const QStringList& options = {}) {
        service->admin(QStringList{QStringLiteral("user"), QStringLiteral("add"), name, QStringLiteral("-")} + options,
                       password.toUtf8() + '\n');
    }

    static QString accountCheck(const QString& name, const QString& password, int languageMode = 0) {
        // The language mode goes with the request; modes 1 and 3 answer in Chinese and mode 2 in
        // English, as LanguageVariantsReachTheirScripts shows.
        return QCoro::waitFor(client.post(ServiceRequest::AccountCheck, mainHost(), languageMode, {name, password}));
    }

    // The same derivation a client uses; authorize sends it as the fourth field.
    static QString checkCodeFor(const QString& name, const QString& password) {
        const AccountDigests digests = makeAccountDigests(name, password, protocol);
        return makeCheckCode(makeCheckSeeds(digests.userDigest, digests.passwordDigest, protocol), protocol);
    }

    static QString authorize(const QString& host, const QString& name, const QString& password) {
        return QCoro::waitFor(client.post(ServiceRequest::LineAuthorization, mainHost(), 0,
                                          {host, name, password, checkCodeFor(name, password)}));
    }

    static QString lineList(ServiceRequest request, const QString& name, const QString& password, int mode = 0) {
        // Line lists are GETs that carry the view token from the account digests and the name; the
        // password itself is not sent.
        return QCoro::waitFor(
            client.get(request, mainHost(), mode, {makeAccountDigests(name, password, protocol).viewToken, name}));
    }

    static QString report(const QString& name, const QString& uniqueId, qint64 sent = 100, qint64 received = 200) {
        // Uses the issued line's address with sent and received as given and a fixed online time
        // of 60000.
        return QCoro::waitFor(
            client.post(ServiceRequest::OnlineStatusReport, mainHost(), 0,
                        {QStringLiteral("192.0.2.12"), QStringLiteral("198.51.100.9"), QStringLiteral("100.64.0.2"),
                         uniqueId, name, QString::number(sent), QString::number(received), QStringLiteral("60000")}));
    }

    static inline std::unique_ptr<ServiceProcess> service;
    static inline bool started = false;
    static inline const ServiceClient client{"GBK"};
};

TEST_F(ServiceProtocolTest, NetworkCheckAnswersTheFullRecordOnEveryEndpoint) {
    // Both the check and the system endpoints must give the full record.
    for (const char* endpoint : {"check", "system"}) {
        const QString answer = QCoro::waitFor(
            client.get(ServiceRequest::NetworkCheck, service->hostPort(QString::fromLatin1(endpoint)), 0));
        // Four separators mean five fields; counting them first catches a short record, which the
        // parser accepts with empty fields, as ScriptedAnswersTest shows.
        ASSERT_EQ(answer.count(QLatin1Char('|')), 4) << answer.toStdString();
        const NetworkCheckRecord record = parseNetworkCheckRecord(answer);
        // Requests come from loopback, so the public address the service sees is 127.0.0.1.
        EXPECT_EQ(record.publicIp, QStringLiteral("127.0.0.1"));
        EXPECT_FALSE(record.bypassHostIp.isEmpty());
        EXPECT_EQ(record.latestVersion, QStringLiteral("6.10.3.2"));
        EXPECT_FALSE(record.updateMode.isEmpty());
        EXPECT_GT(record.statusReportInterval.toInt(), 0);
        EXPECT_TRUE(record.otherHost.contains(QLatin1Char(':'))) << record.otherHost.toStdString();
        EXPECT_TRUE(record.downloadUrl.startsWith(QLatin1String("http"))) << record.downloadUrl.toStdString();
    }
}

TEST_F(ServiceProtocolTest, AccountCheckAnswersEachVerdict) {
    struct Case {
        const char* name;
        const char* password;
        const char* answer; // nullptr: the account information text
    };
    // A valid demo account gets its information text; a wrong password or an unknown name gets
    // error, and the expired and trial accounts get expire and useup.
    const Case cases[] = {
        {"demo", "demo123", nullptr},        {"demo", "wrong", "error"},     {"nobody", "x", "error"},
        {"expired", "expired123", "expire"}, {"trial", "trial123", "useup"},
    };
    for (const Case& c : cases) {
        const QString answer = accountCheck(QString::fromUtf8(c.name), QString::fromUtf8(c.password));
        if (c.answer) {
            EXPECT_EQ(answer, QLatin1String(c.answer)) << c.name;
        } else {
            // The information text must be non-empty and none of the verdict words.
            EXPECT_FALSE(answer.isEmpty());
            for (const char* token : {"error", "expire", "useup"})
                EXPECT_NE(answer, QLatin1String(token));
        }
    }
}

TEST_F(ServiceProtocolTest, LanguageVariantsReachTheirScripts) {
    // A fixed expiry date makes the answer text exact in each language.
    addUser(QStringLiteral("langcheck"), QStringLiteral("secret1"), {QStringLiteral("--expires"), "2031-05-06"});
    EXPECT_EQ(accountCheck(QStringLiteral("langcheck"), QStringLiteral("secret1"), 1),
              QStringLiteral("有效期至 2031-05-06"));
    EXPECT_EQ(accountCheck(QStringLiteral("langcheck"), QStringLiteral("secret1"), 2),
              QStringLiteral("Valid until 2031-05-06"));
    EXPECT_EQ(accountCheck(QStringLiteral("langcheck"), QStringLiteral("secret1"), 3),
              QStringLiteral("有效期至 2031-05-06"));
}

TEST_F(ServiceProtocolTest, GbkAnswersDecodeToChineseText) {
    // The info text comes back verbatim; it travels as GBK and must decode unchanged.
    addUser(QStringLiteral("gbkcheck"), QStringLiteral("secret1"),
            {QStringLiteral("--info"), QStringLiteral("包月用户，到期时间：2031年")});
    EXPECT_EQ(accountCheck(QStringLiteral("gbkcheck"), QStringLiteral("secret1")),
              QStringLiteral("包月用户，到期时间：2031年"));
    // The line list must decode its region names too, both the test region and one from the demo
    // data.
    const QString lines = lineList(ServiceRequest::LineList, QStringLiteral("demo"), QStringLiteral("demo123"));
    EXPECT_TRUE(lines.contains(QStringLiteral("[测试区]"))) << lines.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("[香港]"))) << lines.toStdString();
}

TEST_F(ServiceProtocolTest, LineListsNeedTheUsersViewToken) {
    for (ServiceRequest request : {ServiceRequest::LineList, ServiceRequest::LineListRefresh}) {
        // Modes 0, 2 and 3 must all give a list for the right token.
        for (int mode : {0, 2, 3})
            EXPECT_FALSE(lineList(request, QStringLiteral("demo"), QStringLiteral("demo123"), mode).isEmpty());
        EXPECT_EQ(lineList(request, QStringLiteral("demo"), QStringLiteral("wrong")), QString());
        // An invented token with the right name gets nothing.
        EXPECT_EQ(
            QCoro::waitFor(client.get(request, mainHost(), 0, {QStringLiteral("00000000"), QStringLiteral("demo")})),
            QString());
    }
}

TEST_F(ServiceProtocolTest, LineListHostsUnscrambleToTheStoredAddresses) {
    const QString document = lineList(ServiceRequest::LineList, QStringLiteral("demo"), QStringLiteral("demo123"));
    QStringList hosts;
    bool inTestRegion = false;
    // Lines are separated by CR LF; a bracketed header starts a region, and only the test region's
    // key=value rows are read.
    for (const QString& line : document.split(QStringLiteral("\r\n"))) {
        if (line.startsWith(QLatin1Char('[')))
            inTestRegion = line == QStringLiteral("[测试区]");
        else if (inTestRegion && line.contains(QLatin1Char('=')))
            hosts.append(unscrambleLineAddress(
                splitText(line.section(QLatin1Char('='), 1), QStringLiteral(","), 5).at(0), protocol.scramble));
    }
    // The addresses come back in the order the lines were added.
    EXPECT_EQ(hosts, QStringList({"192.0.2.11", "192.0.2.12", "192.0.2.18", "192.0.2.20"}));
    EXPECT_TRUE(document.contains(QStringLiteral("group=")));
    EXPECT_TRUE(document.contains(QStringLiteral(",96%,2,1|2,own|01&issued\r\n")));
}

TEST_F(ServiceProtocolTest, LineAuthorizationAnswersByLineClass) {
    const QString name = QStringLiteral("demo"), password = QStringLiteral("demo123");

    EXPECT_EQ(authorize(QStringLiteral("192.0.2.11"), name, password), protocol.ownCredentialsToken);

    const QString issued = authorize(QStringLiteral("192.0.2.12"), name, password);
    // The issued answer holds a doubly base64-encoded part before the separator and the scrambled
    // dial password after it, 12 characters once unscrambled.
    const QStringList parts = splitText(issued, protocol.issuedCredentialsSeparator, 5);
    ASSERT_FALSE(parts.at(1).isEmpty()) << issued.toStdString();
    EXPECT_FALSE(base64DecodeText(base64DecodeText(parts.at(0))).isEmpty());
    const QString dialPassword = unscramblePassword(parts.at(1), protocol.scramble);
    EXPECT_EQ(dialPassword.size(), 12) << dialPassword.toStdString();

    const QString userOnly = authorize(QStringLiteral("192.0.2.18"), name, password);
    // The user line has no issued-credentials part, but its part after the issued-user separator
    // decodes through base64 twice to text.
    EXPECT_TRUE(splitText(userOnly, protocol.issuedCredentialsSeparator, 5).at(1).isEmpty());
    EXPECT_FALSE(
        base64DecodeText(base64DecodeText(splitText(userOnly, protocol.issuedUserSeparator, 5).at(1))).isEmpty());

    // A wrong check code and a wrong password each give error.
    EXPECT_EQ(QCoro::waitFor(client.post(ServiceRequest::LineAuthorization, mainHost(), 0,
                                         {QStringLiteral("192.0.2.12"), name, password, QStringLiteral("badcode")})),
              QStringLiteral("error"));
    EXPECT_EQ(authorize(QStringLiteral("192.0.2.12"), name, QStringLiteral("wrong")), QStringLiteral("error"));
}

TEST_F(ServiceProtocolTest, OnlineReportsAnswerVerdicts) {
    EXPECT_EQ(report(QStringLiteral("demo"), QStringLiteral("u-demo-1")), QStringLiteral("ok"));
    // expired and trial get the expiry and used-up tokens, and single is refused with the limit
    // token on a second session id while its first is online.
    EXPECT_EQ(report(QStringLiteral("expired"), QStringLiteral("u-expired-1")), protocol.expiryToken);
    EXPECT_EQ(report(QStringLiteral("trial"), QStringLiteral("u-trial-1")), protocol.usedupToken);
    EXPECT_EQ(report(QStringLiteral("single"), QStringLiteral("u-single-1")), QStringLiteral("ok"));
    EXPECT_EQ(report(QStringLiteral("single"), QStringLiteral("u-single-2")), protocol.limitToken);
}

TEST_F(ServiceProtocolTest, SessionEndClosesTheSession) {
    ASSERT_EQ(report(QStringLiteral("demo"), QStringLiteral("u-end-1"), 1000, 5000), QStringLiteral("ok"));
    // The sessions listing is tab-separated, with the session id first, then the account and the
    // line address.
    EXPECT_TRUE(service->admin({QStringLiteral("sessions")}).contains(QStringLiteral("u-end-1\tdemo\t192.0.2.12\t")));
    QCoro::waitFor(
        client.post(ServiceRequest::SessionEndReport, mainHost(), 0,
                    {QStringLiteral("192.0.2.12"), QStringLiteral("198.51.100.9"), QStringLiteral("u-end-1"),
                     QStringLiteral("demo"), QStringLiteral("1500"), QStringLiteral("7000"), QStringLiteral("90000")}));
    // Fields 5 and 6 must take the end report's 1500 and 7000 in place of the reported 1000 and
    // 5000, and field 4 must no longer read online.
    for (const QString& line : service->admin({QStringLiteral("sessions")}).split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1String("u-end-1\t")))
            continue;
        const QStringList fields = line.split(QLatin1Char('\t'));
        ASSERT_EQ(fields.size(), 7) << line.toStdString();
        EXPECT_NE(fields.at(4), QStringLiteral("online"));
        EXPECT_EQ(fields.at(5), QStringLiteral("1500"));
        EXPECT_EQ(fields.at(6), QStringLiteral("7000"));
        // Ends the test once the session is found; leaving the loop means it was not listed.
        return;
    }
    ADD_FAILURE() << "session u-end-1 not listed";
}

// Twelve fields: the name, the password twice, a personal name, four empty ones, then four further
// values; RegistrationAnswers and the awkward-password test share this shape.
QList<QString> registrationFields(const QString& name, const QString& password) {
    return {name,
            password,
            password,
            QStringLiteral("张三"),
            QString(),
            QString(),
            QString(),
            QString(),
            QStringLiteral("S-1-5-21-1-2-3-1000"),
            QStringLiteral("AA-BB-CC-00-11-22"),
            QStringLiteral("desk"),
            QStringLiteral("Debian GNU/Linux 12 (bookworm) (64)")};
}

TEST_F(ServiceProtocolTest, RegistrationAnswers) {
    const QString account = service->hostPort(QStringLiteral("account"));
    // The first registration answers ok, the same name again answers 2, and with registration
    // switched off a new name gets 1.
    EXPECT_EQ(QCoro::waitFor(client.post(ServiceRequest::Registration, account, 0,
                                         registrationFields(QStringLiteral("newcomer"), QStringLiteral("secret1")))),
              QStringLiteral("ok"));
    EXPECT_EQ(QCoro::waitFor(client.post(ServiceRequest::Registration, account, 0,
                                         registrationFields(QStringLiteral("newcomer"), QStringLiteral("secret1")))),
              QStringLiteral("2"));
    // The new account works at once.
    EXPECT_FALSE(accountCheck(QStringLiteral("newcomer"), QStringLiteral("secret1")).isEmpty());
    EXPECT_NE(accountCheck(QStringLiteral("newcomer"), QStringLiteral("secret1")), QStringLiteral("error"));

    service->admin({QStringLiteral("set"), QStringLiteral("registration"), QStringLiteral("off")});
    EXPECT_EQ(QCoro::waitFor(client.post(ServiceRequest::Registration, account, 0,
                                         registrationFields(QStringLiteral("latecomer"), QStringLiteral("secret1")))),
              QStringLiteral("1"));
    // Registration is switched back on because later tests share the service.
    service->admin({QStringLiteral("set"), QStringLiteral("registration"), QStringLiteral("on")});
}

TEST_F(ServiceProtocolTest, TopUpAnswers) {
    // The account starts with a past expiry, so the check answers expire until a card is used.
    addUser(QStringLiteral("topper"), QStringLiteral("secret1"), {QStringLiteral("--expires"), "2020-01-01"});
    const QString account = service->hostPort(QStringLiteral("account"));
    auto topUp = [&](const char* password, const char* card, const char* cardPassword) {
        return QCoro::waitFor(client.post(ServiceRequest::TopUp, account, 0,
                                          {QStringLiteral("topper"), QString::fromLatin1(password),
                                           QString::fromLatin1(card), QString::fromLatin1(cardPassword)}));
    };
    // A wrong account password gives 1, a wrong card password or an unknown card gives 2, and the
    // card with --expires gives 3; the account stays expired through all of them.
    EXPECT_EQ(topUp("wrong", "CARD00000000000001", "cardpass0001"), QStringLiteral("1"));
    EXPECT_EQ(topUp("secret1", "CARD00000000000001", "wrongpass000"), QStringLiteral("2"));
    EXPECT_EQ(topUp("secret1", "CARD00000000000009", "cardpass0001"), QStringLiteral("2"));
    EXPECT_EQ(topUp("secret1", "CARD00000000000002", "cardpass0002"), QStringLiteral("3"));
    EXPECT_EQ(accountCheck(QStringLiteral("topper"), QStringLiteral("secret1")), QStringLiteral("expire"));
    // The 30-day card counts from today, not from the old expiry, as the expected date shows.
    EXPECT_EQ(topUp("secret1", "CARD00000000000001", "cardpass0001"), QStringLiteral("ok"));
    EXPECT_EQ(accountCheck(QStringLiteral("topper"), QStringLiteral("secret1")),
              QStringLiteral("有效期至 ") + QDate::currentDate().addDays(30).toString(Qt::ISODate));
    // A card already used is refused with 2, the same as an unknown card.
    EXPECT_EQ(topUp("secret1", "CARD00000000000001", "cardpass0001"), QStringLiteral("2"));
}

TEST_F(ServiceProtocolTest, PasswordChangeAnswers) {
    addUser(QStringLiteral("changer"), QStringLiteral("secret1"));
    const QString account = service->hostPort(QStringLiteral("account"));
    auto change = [&](const char* old, const char* next) {
        return QCoro::waitFor(client.post(ServiceRequest::PasswordChange, account, 0,
                                          {QStringLiteral("changer"), QString::fromLatin1(old),
                                           QString::fromLatin1(next), QString::fromLatin1(next)}));
    };
    // A wrong old password gives 1; the new password is sent twice.
    EXPECT_EQ(change("wrong", "secret2"), QStringLiteral("1"));
    EXPECT_EQ(change("secret1", "secret2"), QStringLiteral("ok"));
    EXPECT_EQ(accountCheck(QStringLiteral("changer"), QStringLiteral("secret1")), QStringLiteral("error"));
    EXPECT_NE(accountCheck(QStringLiteral("changer"), QStringLiteral("secret2")), QStringLiteral("error"));
    // The view token is derived from the password, so the line list needs the new one.
    EXPECT_FALSE(lineList(ServiceRequest::LineList, QStringLiteral("changer"), QStringLiteral("secret2")).isEmpty());
}

// Every POST carries the password as a form value; characters with a meaning in forms must
// reach the service unchanged.
TEST_F(ServiceProtocolTest, AwkwardPasswordsReachTheServiceIntactInEveryPost) {
    // Holds &, =, +, space and % together with non-ASCII characters.
    const QString awkward = QStringLiteral("a&b=c+d e%f密码");
    addUser(QStringLiteral("awkward"), awkward);
    const QString account = service->hostPort(QStringLiteral("account"));

    EXPECT_NE(accountCheck(QStringLiteral("awkward"), awkward), QStringLiteral("error"));
    // The same password with '+' read as a space must fail, so a '+' decoded as a space along the
    // way is detected.
    EXPECT_EQ(accountCheck(QStringLiteral("awkward"), QStringLiteral("a&b=c d e%f密码")), QStringLiteral("error"));
    EXPECT_EQ(authorize(QStringLiteral("192.0.2.11"), QStringLiteral("awkward"), awkward),
              protocol.ownCredentialsToken);
    EXPECT_FALSE(lineList(ServiceRequest::LineList, QStringLiteral("awkward"), awkward).isEmpty());
    // An unknown card gives 2, which shows the account password was accepted, since a wrong one
    // gives 1.
    EXPECT_EQ(QCoro::waitFor(client.post(ServiceRequest::TopUp, account, 0,
                                         {QStringLiteral("awkward"), awkward, QStringLiteral("CARD00000000000009"),
                                          QStringLiteral("cardpass0009")})),
              QStringLiteral("2"));

    const QString next = QStringLiteral("新&=+ 密码2");
    EXPECT_EQ(QCoro::waitFor(client.post(ServiceRequest::PasswordChange, account, 0,
                                         {QStringLiteral("awkward"), awkward, next, next})),
              QStringLiteral("ok"));
    EXPECT_NE(accountCheck(QStringLiteral("awkward"), next), QStringLiteral("error"));

    // Registration carries the password in two fields, and both must arrive intact for ok.
    EXPECT_EQ(QCoro::waitFor(client.post(ServiceRequest::Registration, account, 0,
                                         registrationFields(QStringLiteral("awkward2"), next))),
              QStringLiteral("ok"));
    EXPECT_NE(accountCheck(QStringLiteral("awkward2"), next), QStringLiteral("error"));
}

TEST_F(ServiceProtocolTest, PagesAreServedAndUnknownPathsAreNot) {
    // Pages come from the page endpoint and are fetched as GBK; each must contain an html tag.
    const QString page = serviceBaseUrl(service->hostPort(QStringLiteral("page")));
    for (const char* path : {"/qvclient61032/top.htm", "/qvclient61032/right.htm", "/qvclient61032/maintop.htm",
                             "/qvclient61032/news.htm"})
        EXPECT_TRUE(QCoro::waitFor(httpGetText(page + QLatin1String(path), "GBK")).contains(QLatin1String("<html")))
            << path;
    // An unknown script path gives an empty answer, as errors do.
    EXPECT_EQ(QCoro::waitFor(httpGetText(page + QLatin1String("/sysadmin/useradmin/nosuchqv61032.php"), "GBK")),
              QString());
}

} // namespace
} // namespace qovane
