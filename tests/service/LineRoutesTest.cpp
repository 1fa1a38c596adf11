#include "ServiceTestSupport.h"
#include "tests/support/QtPrinters.h"

#include "core/text/Base64Text.h"
#include "core/text/TextTools.h"
#include "protocol/Scramble.h"
#include "server/LineStore.h"
#include "server/ServiceSettings.h"

#include <QRegularExpression>
#include <QUrl>

namespace qovane::service::testing {
namespace {

class LineRoutes : public RunningServiceFixture {
protected:
    void SetUp() override {
        RunningServiceFixture::SetUp();
        addAccount(QStringLiteral("demo"), QStringLiteral("demo123"), testNow().date().addDays(30));
        addAccount(QStringLiteral("张三"), QStringLiteral("密码123"), testNow().date().addDays(30));
        LineStore lines(*database);
        const char* const marknums[] = {"1", "2", "3", "7", "8"};
        for (int i = 0; i < 5; ++i)
            lines.add({i < 3 ? QStringLiteral("香港") : QStringLiteral("日本"),
                       QStringLiteral("线路%1").arg(i),
                       QStringLiteral("127.0.1.%1").arg(i + 1),
                       QStringLiteral("9%1%").arg(i),
                       QLatin1String(marknums[i]),
                       QStringLiteral("%1").arg(i % 3 + 1),
                       QStringLiteral("1"),
                       {}});
    }

    QString lineList(const std::string& script, const QString& token, const QString& user) {
        // Both values are percent-encoded, which the non-ASCII user name needs, and joined with
        // "&&" the way the client sends them.
        const QByteArray query =
            "?viewstr=" + QUrl::toPercentEncoding(token) + "&&viewuser=" + QUrl::toPercentEncoding(user);
        const HttpAnswer answer = get("/sysadmin/useradmin/" + script + query.toStdString());
        // Every answer, refused ones included, must come back with HTTP 200.
        EXPECT_EQ(answer.status, 200) << script;
        return answer.text();
    }

    QString authorize(const QString& host, const QString& name, const QString& password, const QString& checkcode) {
        return postText("ipcheckqv61032.php", {{QStringLiteral("serverip"), host},
                                               {QStringLiteral("username"), name},
                                               {QStringLiteral("Upassword"), password},
                                               {QStringLiteral("checkcode"), checkcode}});
    }

    QString authorizeDemo(const QString& host) {
        return authorize(host, QStringLiteral("demo"), QStringLiteral("demo123"),
                         expectedCheckCode(QStringLiteral("demo"), QStringLiteral("demo123")));
    }

    // Shorthand for the separators, scramble constants and tokens the assertions compare against.
    const ProtocolConstants& protocol = config.protocol;
};

TEST_F(LineRoutes, VersionCheckNamesTheServiceItself) {
    // The ports are chosen when the service starts, so the expected text is built from them.
    const int system = service->port(EndpointRole::System);
    const int page = service->port(EndpointRole::Page);
    const HttpAnswer answer = get("/sysadmin/useradmin/netcheckqv61032.php");
    ASSERT_EQ(answer.status, 200);
    EXPECT_EQ(answer.text(), QStringLiteral("127.0.0.1-127.0.0.1|6.10.3.2-1-0-60000|127.0.0.1:%1|"
                                            "(http://127.0.0.1:%2/download/qovane-setup.exe)|0")
                                 .arg(system)
                                 .arg(page));
}

TEST_F(LineRoutes, VersionCheckFollowsTheSettings) {
    // Each stored setting replaces its own piece of the answer: version, update mode and interval
    // form the second piece, bypass and main replace the addresses, and download-url goes inside
    // the parentheses.
    const std::pair<const char*, const char*> settings[] = {
        {"version", "7.1.0.9"},  {"update-mode", "2"},       {"interval", "30000"},
        {"bypass", "192.0.2.1"}, {"main", "192.0.2.2:8005"}, {"download-url", "https://example.com/setup.exe"}};
    for (const auto& [key, value] : settings)
        storeSetting(*database, QLatin1String(key), QLatin1String(value));
    const QString answer = get("/sysadmin/useradmin/netcheckqv61032.php").text();
    EXPECT_EQ(answer, QStringLiteral("127.0.0.1-192.0.2.1|7.1.0.9-2-0-30000|192.0.2.2:8005|"
                                     "(https://example.com/setup.exe)|0"));
    // The client drops empty pieces, so each field must survive its split.
    const QStringList fields = splitText(answer, QStringLiteral("|"), 5);
    for (const QString& field : fields)
        EXPECT_FALSE(field.isEmpty());
}

TEST_F(LineRoutes, LineListNeedsTheViewTokenOfThatUser) {
    const QString token = expectedViewToken(QStringLiteral("demo"), QStringLiteral("demo123"));
    const QString document = lineList("vpnlistqv61032.php", token, QStringLiteral("demo"));
    // There are two region headers and five lines, so seven CRLFs, and the document ends with one.
    EXPECT_TRUE(document.startsWith(QStringLiteral("[香港]\r\n线路0=")));
    EXPECT_TRUE(document.endsWith(QStringLiteral("\r\n")));
    EXPECT_EQ(document.count(QStringLiteral("\r\n")), 7);
    struct Case {
        QString token;
        QString user;
    } const refused[] = {
        {token.left(7) + (token.endsWith(QLatin1Char('0')) ? QLatin1Char('1') : QLatin1Char('0')),
         QStringLiteral("demo")},
        {token.left(7), QStringLiteral("demo")},
        {token + QLatin1Char('0'), QStringLiteral("demo")},
        {QString(), QStringLiteral("demo")},
        {token, QStringLiteral("Demo")},
        {token, QStringLiteral("nobody")},
        {token, QString()},
        {expectedViewToken(QStringLiteral("张三"), QStringLiteral("密码123")), QStringLiteral("demo")},
    };
    for (const Case& c : refused)
        EXPECT_EQ(lineList("vpnlistqv61032.php", c.token, c.user), QString()) << c.token.toStdString();
}

TEST_F(LineRoutes, EveryLineListScriptAnswersTheSameDocument) {
    // The account with the non-ASCII name is used so that every alias is also tested with a
    // percent-encoded user.
    const QString token = expectedViewToken(QStringLiteral("张三"), QStringLiteral("密码123"));
    const QString expected = lineList("vpnlistqv61032.php", token, QStringLiteral("张三"));
    ASSERT_FALSE(expected.isEmpty());
    for (const char* script : {"vpnlistqv61032_en.php", "vpnlistqv61032_tw.php", "flushvpnlistqv61032.php",
                               "flushvpnlistqv61032_en.php", "flushvpnlistqv61032_tw.php"})
        EXPECT_EQ(lineList(script, token, QStringLiteral("张三")), expected) << script;
}

TEST_F(LineRoutes, LineListEntriesCarryTheLineFields) {
    const QString document =
        lineList("vpnlistqv61032.php", expectedViewToken(QStringLiteral("demo"), QStringLiteral("demo123")),
                 QStringLiteral("demo"));
    const QStringList rows = document.split(QStringLiteral("\r\n"));
    ASSERT_GE(rows.size(), 6);
    EXPECT_EQ(rows.at(4), QStringLiteral("[日本]"));
    const QString entry = rows.at(5);
    const QStringList fields = entry.section(QLatin1Char('='), 1).split(QLatin1Char(','));
    ASSERT_EQ(fields.size(), 5) << entry.toStdString();
    EXPECT_EQ(entry.section(QLatin1Char('='), 0, 0), QStringLiteral("线路3"));
    EXPECT_EQ(unscrambleLineAddress(fields.at(0), protocol.scramble), QStringLiteral("127.0.1.4"));
    EXPECT_EQ(fields.at(1), QStringLiteral("93%"));
    EXPECT_EQ(fields.at(2), QStringLiteral("7"));
    EXPECT_EQ(fields.at(3), QStringLiteral("1|1"));
    EXPECT_EQ(fields.at(4), QString());
}

TEST_F(LineRoutes, QueryFieldsInEitherOrderAndWithPlainSeparators) {
    const QString token = expectedViewToken(QStringLiteral("demo"), QStringLiteral("demo123"));
    const std::string base = "/sysadmin/useradmin/vpnlistqv61032.php?";
    // The parser must accept either field order, a single or a triple '&', and a percent-escape
    // inside viewuser that still names demo.
    for (const QString& query :
         {QStringLiteral("viewuser=demo&&viewstr=%1"), QStringLiteral("viewstr=%1&viewuser=demo"),
          QStringLiteral("viewstr=%1&&&viewuser=d%65mo")})
        EXPECT_FALSE(get(base + query.arg(token).toStdString()).text().isEmpty()) << query.toStdString();
}

TEST_F(LineRoutes, AuthorizationChecksAccountAndCheckCode) {
    // The refused cases are: a wrong password, the check code in upper case (so the code is
    // case-sensitive), an empty code, the code made for another password, and an unknown account.
    // Each must answer error.
    const QString code = expectedCheckCode(QStringLiteral("demo"), QStringLiteral("demo123"));
    struct Case {
        QString name;
        QString password;
        QString checkcode;
    } const refused[] = {
        {QStringLiteral("demo"), QStringLiteral("demo124"), code},
        {QStringLiteral("demo"), QStringLiteral("demo123"), code.toUpper()},
        {QStringLiteral("demo"), QStringLiteral("demo123"), QString()},
        {QStringLiteral("demo"), QStringLiteral("demo123"),
         expectedCheckCode(QStringLiteral("demo"), QStringLiteral("x"))},
        {QStringLiteral("nobody"), QStringLiteral("demo123"), code},
    };
    for (const Case& c : refused)
        EXPECT_EQ(authorize(QStringLiteral("127.0.1.1"), c.name, c.password, c.checkcode), QStringLiteral("error"))
            << c.name.toStdString() << " " << c.checkcode.toStdString();
}

TEST_F(LineRoutes, MostLinesDialWithTheAccountItself) {
    // Hosts with marknums 1, 3 and 7, a host with no line and an empty host all answer the
    // own-credentials token.
    for (const char* host : {"127.0.1.1", "127.0.1.3", "127.0.1.4", "192.0.2.99", ""})
        EXPECT_EQ(authorizeDemo(QLatin1String(host)), protocol.ownCredentialsToken) << host;
}

TEST_F(LineRoutes, Marknum2IssuesAFreshNameAndPassword) {
    QStringList passwords;
    for (int i = 0; i < 2; ++i) {
        const QString answer = authorizeDemo(QStringLiteral("127.0.1.2"));
        const QStringList parts = splitText(answer, protocol.issuedCredentialsSeparator, 2);
        EXPECT_EQ(base64DecodeText(base64DecodeText(parts.at(0))), QStringLiteral("qvdemo"));
        const QString password = unscramblePassword(parts.at(1), protocol.scramble);
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Za-z0-9]{12}$")).match(password).hasMatch())
            << password.toStdString();
        passwords.append(password);
    }
    // Two authorizations in a row give different passwords, so a password is generated afresh each
    // time.
    EXPECT_NE(passwords.at(0), passwords.at(1));
}

TEST_F(LineRoutes, Marknum8IssuesANameOnly) {
    const QString answer = authorizeDemo(QStringLiteral("127.0.1.5"));
    EXPECT_TRUE(answer.startsWith(QStringLiteral("u") + protocol.issuedUserSeparator));
    const QStringList parts = splitText(answer, protocol.issuedUserSeparator, 2);
    EXPECT_EQ(base64DecodeText(base64DecodeText(parts.at(1))), QStringLiteral("qvdemo"));
}

TEST_F(LineRoutes, AnIssuedNameForANonAsciiAccountIsStillPlainText) {
    // For a non-ASCII account the issued name is qv followed by 12 lowercase hex digits instead of
    // qv plus the account name, so it stays plain ASCII.
    const QString answer = authorize(QStringLiteral("127.0.1.5"), QStringLiteral("张三"), QStringLiteral("密码123"),
                                     expectedCheckCode(QStringLiteral("张三"), QStringLiteral("密码123")));
    const QString name = base64DecodeText(base64DecodeText(splitText(answer, protocol.issuedUserSeparator, 2).at(1)));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^qv[0-9a-f]{12}$")).match(name).hasMatch()) << name.toStdString();
}

} // namespace
} // namespace qovane::service::testing
