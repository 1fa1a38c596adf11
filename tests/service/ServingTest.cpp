/*
 * These tests drive the running service over HTTP. Only exact page and script paths with the right
 * method are served, and oversized bodies get 413. Malformed form data still gets an ordinary 200
 * answer. Two endpoints can share one listener, and a port already taken stops start with an
 * error. Two more tests run the whole program: once in-process through runServiceProgram, checking
 * its "listening" lines, and once as a child process that must exit 0 on terminate.
 */
#include "ServiceTestSupport.h"
#include "tests/support/QtPrinters.h"

#include "core/text/CharsetDecoding.h"
#include "server/ServiceProgram.h"

#include <QFile>
#include <QProcess>
#include <QTcpServer>

#include <httplib.h>

#include <sstream>

namespace qovane::service::testing {
namespace {

using Serving = RunningServiceFixture;

TEST_F(Serving, PagesDeclareTheCharsetTheyAreSentIn) {
    // A page passes only if its bytes decode from GBK without replacement characters, it declares
    // GBK, and its bytes differ from the UTF-8 of the decoded text.
    for (const char* page : {"top.htm", "right.htm", "maintop.htm", "news.htm"}) {
        const HttpAnswer answer = get(std::string("/qvclient61032/") + page);
        ASSERT_EQ(answer.status, 200) << page;
        const QString html = answer.text();
        EXPECT_TRUE(html.contains(QStringLiteral("<meta charset=\"GBK\">"))) << page;
        EXPECT_FALSE(html.contains(QStringLiteral("<script"), Qt::CaseInsensitive)) << page;
        EXPECT_FALSE(html.contains(QChar::ReplacementCharacter)) << page;
        EXPECT_NE(answer.body, html.toUtf8()) << page << " is sent in UTF-8";
    }
}

TEST_F(Serving, UnknownPathsAndMethodsAnswer404) {
    // Near misses must not match: a character in place of ".php", a script outside
    // /sysadmin/useradmin/, a suffixed name, and GET on a script that is served by POST.
    for (const char* target :
         {"/", "/qvclient61032/other.htm", "/sysadmin/useradmin/", "/sysadmin/useradmin/nothing.php",
          "/sysadmin/useradmin/netcheckqv61032Xphp", "/sysadmin/useradmin/usercheckqv61032.php",
          "/sysadmin/useradmin/vpnlistqv61032_fr.php", "/netcheckqv61032.php"})
        EXPECT_EQ(get(target).status, 404) << target;
    // The netcheck script answers GET, as the next test shows, but POST to it is 404.
    EXPECT_EQ(postRaw("/sysadmin/useradmin/netcheckqv61032.php", "").status, 404);
    EXPECT_EQ(postRaw("/sysadmin/useradmin/nothing.php", "a=b").status, 404);
}

TEST_F(Serving, OversizedBodiesAreRefused) {
    // The 70 KiB password makes the body too large. The following GET shows that refusing it
    // leaves the service answering.
    const std::string body = "UserID=demo&Upassword=" + std::string(70 * 1024, 'x');
    EXPECT_EQ(postRaw("/sysadmin/useradmin/usercheckqv61032.php", body).status, 413);
    EXPECT_EQ(get("/sysadmin/useradmin/netcheckqv61032.php").status, 200);
}

TEST_F(Serving, MalformedRequestsGetOrdinaryAnswers) {
    // The bodies carry stray '%', '&' and '=', an embedded NUL (kept by the explicit length of
    // 23), invalid UTF-8, a number too large for 64 bits, a truncated escape and an empty body.
    // Each must still get 200.
    const std::pair<const char*, std::string> cases[] = {
        {"usercheckqv61032.php", "%%%&&&===&UserID"},
        {"usercheckqv61032.php", std::string("UserID=\xff\xfe\x00\x01&Upassword=\x80", 23)},
        {"ipcheckqv61032.php", "serverip=%00&username=%27&Upassword=&checkcode=%"},
        {"statuscheckqv61032.php", "username&uniqueid&onlinetime=99999999999999999999999"},
        {"reckon_new_saveqv61032.php", "UserID=a%2"},
        {"user_self_new_saveqv61032.php", ""},
    };
    for (const auto& [script, body] : cases) {
        const HttpAnswer answer = postRaw(std::string("/sysadmin/useradmin/") + script, body);
        EXPECT_EQ(answer.status, 200) << script;
    }
    EXPECT_EQ(get("/sysadmin/useradmin/vpnlistqv61032.php?viewstr&&viewuser=%ff%").status, 200);
}

class SharedPorts : public RunningServiceFixture {
protected:
    void SetUp() override {
        // Check and page take free ports of their own, while system and account are both set to
        // the probed port.
        config.check.port = 0;
        config.page.port = 0;
        // Two endpoints on one free port of their own, found by a probe listener.
        QTcpServer probe;
        // The probe takes a free local port and releases it so the service can bind it.
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        sharedPort = probe.serverPort();
        probe.close();
        config.system.port = sharedPort;
        config.account.port = sharedPort;
        RunningServiceFixture::SetUp();
    }
    int sharedPort = 0;
};

TEST_F(SharedPorts, EndpointsNamingOnePortShareItsListener) {
    const QList<ListeningEndpoint> endpoints = service->endpoints();
    // All four endpoints are still listed, in configuration order, even though two of them share a
    // listener.
    ASSERT_EQ(endpoints.size(), 4);
    QStringList names;
    for (const ListeningEndpoint& endpoint : endpoints)
        names.append(endpoint.name);
    EXPECT_EQ(names, (QStringList{QStringLiteral("check"), QStringLiteral("system"), QStringLiteral("account"),
                                  QStringLiteral("page")}));
    EXPECT_EQ(service->port(EndpointRole::System), sharedPort);
    EXPECT_EQ(service->port(EndpointRole::Account), sharedPort);
    // Every listed endpoint's port serves the pages.
    for (const ListeningEndpoint& endpoint : endpoints) {
        httplib::Client client("127.0.0.1", endpoint.port);
        const auto result = client.Get("/qvclient61032/news.htm");
        ASSERT_TRUE(result) << endpoint.name.toStdString();
        EXPECT_EQ(result->status, 200);
    }
}

TEST_F(Serving, APortInUseIsAStartError) {
    AppConfig taken = portZeroConfig();
    taken.page.port = service->port(EndpointRole::Page);
    // A second service on the same database is asked to use the page port that is already bound,
    // so start must throw.
    LineService second(*database, taken);
    EXPECT_THROW(second.start(), ServiceStartError);
}

TEST(ServiceProgram, ServingPrintsOneLinePerEndpointBeforeWaiting) {
    QTemporaryDir folder;
    const QString configPath = folder.filePath(QStringLiteral("service.conf"));
    QFile file(configPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[endpoints]\ncheck=127.0.0.1:0\nsystem=127.0.0.1:0\naccount=127.0.0.1:0\npage=127.0.0.1:0\n");
    file.close();

    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    AdminConsole console{in, out, err};
    QString printedWhileServing;
    QString answer;
    const QStringList arguments{QStringLiteral("--config"), configPath, QStringLiteral("--db"),
                                folder.filePath(QStringLiteral("fresh.db"))};
    // The callback runs while the program is serving, after it has printed its listening lines. It
    // reads the system endpoint's port from the second line; in "listening: system 40123", field 2
    // is the port.
    const int exitCode = runServiceProgram(arguments, console, [&] {
        printedWhileServing = QString::fromStdString(out.str());
        const int port = printedWhileServing.section(QLatin1Char('\n'), 1, 1).section(QLatin1Char(' '), 2).toInt();
        httplib::Client client("127.0.0.1", port);
        if (const auto result = client.Get("/sysadmin/useradmin/netcheckqv61032.php"))
            answer = decodeBody(QByteArray::fromStdString(result->body), "GBK");
    });
    EXPECT_EQ(exitCode, 0) << err.str();
    const QStringList lines = printedWhileServing.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4) << printedWhileServing.toStdString();
    const char* const names[] = {"check", "system", "account", "page"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(lines.at(i).startsWith(QStringLiteral("listening: %1 ").arg(QLatin1String(names[i]))));
        EXPECT_GT(lines.at(i).section(QLatin1Char(' '), 2).toInt(), 0);
    }
    EXPECT_TRUE(answer.contains(QStringLiteral("|127.0.0.1:%1|").arg(lines.at(1).section(QLatin1Char(' '), 2))))
        << answer.toStdString();
}

TEST(ServiceProcess, EndsCleanlyOnSigterm) {
    QTemporaryDir folder;
    const QString configPath = folder.filePath(QStringLiteral("service.conf"));
    QFile file(configPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[endpoints]\ncheck=127.0.0.1:0\nsystem=127.0.0.1:0\naccount=127.0.0.1:0\npage=127.0.0.1:0\n");
    file.close();

    QProcess process;
    // QOVANE_SERVICE_PROGRAM is the path of the built service program.
    process.start(
        QStringLiteral(QOVANE_SERVICE_PROGRAM),
        {QStringLiteral("--config"), configPath, QStringLiteral("--db"), folder.filePath(QStringLiteral("p.db"))});
    ASSERT_TRUE(process.waitForStarted());
    QByteArray printed;
    // Output is read until all four listening lines arrive, or until 10 s pass with nothing new.
    while (printed.count('\n') < 4 && process.waitForReadyRead(10000))
        printed += process.readAllStandardOutput();
    EXPECT_EQ(printed.count('\n'), 4) << printed.toStdString();
    // On Unix terminate sends SIGTERM. A normal exit with code 0 shows the signal ends serving in
    // an orderly way.
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

} // namespace
} // namespace qovane::service::testing
