/*
 * Runs the real headless client once for each case against a live service process, and checks its
 * exit code and printed lines. headless() writes or takes a client configuration, starts the
 * binary with the password on standard input and waits for it to finish. The tests use the exit
 * code to tell outcomes apart: 0 for a finished run, 2 when sign-in is refused, 3 when no service
 * answers, 4 for bad input or configuration, 5 when an update ends the run. SetUp only seeds the
 * demo data; each test calls start() itself, so it can change the service's settings first.
 */
#include "tests/support/QtPrinters.h"

#include "tests/support/ServiceProcess.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace qovane {
namespace {

using testing::ServiceProcess;

// The result of one finished run: exit code, standard output and standard error.
struct ClientRun {
    // Stays -1 only when a result is built without a run.
    int exitCode = -1;
    QString output;
    QString errors;
};

// Runs `qovane --headless` against the service with the password on standard input, its
// settings in the service's temporary folder.
ClientRun headless(const ServiceProcess& service, const QStringList& arguments, const QByteArray& password,
                   const QString& clientConfiguration = {}) {
    // Without a configuration of its own, a test gets one whose settings folder sits under the
    // service's temporary folder.
    const QString config = clientConfiguration.isEmpty()
                               ? service.writeClientConfiguration(QStringLiteral("[platform]\nsettings_dir=") +
                                                                  service.folder() + QStringLiteral("/settings"))
                               : clientConfiguration;
    QProcess client;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Removed so the client only gets the password the test writes to standard input.
    environment.remove(QStringLiteral("QOVANE_PASSWORD"));
    client.setProcessEnvironment(environment);
    client.start(QStringLiteral(QOVANE_BINARY),
                 QStringList{QStringLiteral("--headless"), QStringLiteral("--config"), config} + arguments);
    client.write(password + '\n');
    client.closeWriteChannel();
    // Waits up to 30 s; output is read only after the process has ended.
    client.waitForFinished(30000);
    return {client.exitCode(), QString::fromUtf8(client.readAllStandardOutput()),
            QString::fromUtf8(client.readAllStandardError())};
}

class HeadlessSignInTest : public ::testing::Test {
protected:
    // The service is not started here, so a test can set its version or update mode before
    // start().
    void SetUp() override { service.admin({QStringLiteral("--init-demo")}); }
    void start() { ASSERT_TRUE(service.start()) << service.errorText().toStdString(); }
    ServiceProcess service;
};

TEST_F(HeadlessSignInTest, SignedInPrintsTheStatusStripAndExitsZero) {
    start();
    const ClientRun run = headless(
        service, {QStringLiteral("--user"), QStringLiteral("demo"), QStringLiteral("--password-stdin")}, "demo123");
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    const QStringList lines = run.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_TRUE(lines.contains(QStringLiteral("status: 请稍候，正在向主节点获取连接信息......")));
    EXPECT_TRUE(lines.contains(QStringLiteral("status: 未连接")));
    EXPECT_TRUE(lines.contains(QStringLiteral("label: localiplabel: 本地IP为：127.0.0.1")));
    // Checked as a substring because the expiry date follows the name.
    EXPECT_TRUE(run.output.contains(QStringLiteral("label: userlabel: 用户名：demo  有效期至 ")));
    // The password given on standard input must not show up anywhere in the output.
    EXPECT_FALSE(run.output.contains(QStringLiteral("demo123"))) << "the password was printed";
}

TEST_F(HeadlessSignInTest, ExitCodesTellHowTheSignInEnded) {
    start();
    struct Case {
        const char* name;
        QStringList arguments;
        QByteArray password;
        int exitCode;
        // nullptr means only the exit code is checked for that case.
        const char* line;
    };
    // Refused sign-ins end with 2, while input rejected before any sign-in, such as an empty
    // password, no user or an unknown language, ends with 4.
    const Case cases[] = {
        {"wrong password", {"--user", "demo", "--password-stdin"}, "wrong", 2, "message: 用户名或密码错误"},
        {"expired",
         {"--user", "expired", "--password-stdin"},
         "expired123",
         2,
         "message: 此帐户已过期，请及时充值后才能使用此功能"},
        {"used up, in English",
         {"--user", "trial", "--password-stdin", "--language", "en"},
         "trial123",
         2,
         "message: This account free test time has run out, please register normal account"},
        {"empty password", {"--user", "demo", "--password-stdin"}, "", 4, "message: 密码必须输入"},
        {"no user", {"--password-stdin"}, "demo123", 4, nullptr},
        {"unknown language", {"--user", "demo", "--password-stdin", "--language", "fr"}, "demo123", 4, nullptr},
    };
    for (const Case& c : cases) {
        const ClientRun run = headless(service, c.arguments, c.password);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name << ": " << run.output.toStdString();
        if (c.line) {
            EXPECT_TRUE(run.output.split(QLatin1Char('\n')).contains(QString::fromUtf8(c.line)))
                << c.name << ": " << run.output.toStdString();
        }
    }
}

TEST_F(HeadlessSignInTest, NoServiceAnsweringExitsThree) {
    start();
    const QString deadEnds = service.folder() + QStringLiteral("/dead.conf");
    QFile file(deadEnds);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[endpoints]\ncheck=127.0.0.1:1\nsystem=127.0.0.1:1\n[platform]\nsettings_dir=settings\n");
    file.close();
    const ClientRun run =
        headless(service, {QStringLiteral("--user"), QStringLiteral("demo"), QStringLiteral("--password-stdin")},
                 "demo123", deadEnds);
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_TRUE(run.output.contains(QStringLiteral("message: 服务器繁忙或此时网络质量差，请重新尝试连接或稍后再试")));
}

TEST_F(HeadlessSignInTest, UpdateDecisionEndingTheSignInExitsFive) {
    // A newer server version is set before the service starts, so sign-in finds an update on
    // offer.
    service.admin({QStringLiteral("set"), QStringLiteral("version"), QStringLiteral("6.11.3.2")});
    start();
    const QStringList user{QStringLiteral("--user"), QStringLiteral("demo"), QStringLiteral("--password-stdin")};
    // Without --accept-update the prompt is put off and the run finishes with 0, while accepting
    // the update ends it with 5.
    EXPECT_EQ(headless(service, user, "demo123").exitCode, 0) << "the prompt answers later by default";
    EXPECT_EQ(headless(service, user + QStringList{QStringLiteral("--accept-update")}, "demo123").exitCode, 5);
}

TEST_F(HeadlessSignInTest, ForcedUpdateExitsFive) {
    service.admin({QStringLiteral("set"), QStringLiteral("version"), QStringLiteral("6.11.3.2")});
    // Update mode 3 is the case expected to end the run with 5 with no flag at all.
    service.admin({QStringLiteral("set"), QStringLiteral("update-mode"), QStringLiteral("3")});
    start();
    const ClientRun run = headless(
        service, {QStringLiteral("--user"), QStringLiteral("demo"), QStringLiteral("--password-stdin")}, "demo123");
    EXPECT_EQ(run.exitCode, 5);
}

// The service is never started: the client must reject the configuration before it contacts
// anything.
TEST_F(HeadlessSignInTest, BadConfigurationExitsFourNamingTheKey) {
    const QString bad = service.folder() + QStringLiteral("/bad.conf");
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[protocol]\nseed_word_a=short\n");
    file.close();
    // No --password-stdin and an empty password; the configuration is read and rejected first.
    const ClientRun run = headless(service, {QStringLiteral("--user"), QStringLiteral("demo")}, "", bad);
    EXPECT_EQ(run.exitCode, 4);
    // The key is named on standard error, not standard output.
    EXPECT_TRUE(run.errors.contains(QStringLiteral("seed_word_a"))) << run.errors.toStdString();
}

TEST_F(HeadlessSignInTest, ListPrintsEveryLineWithItsUnscrambledHost) {
    // Adds a line with eight fields, so its row can be compared whole.
    service.admin({QStringLiteral("line"), QStringLiteral("add"), QStringLiteral("测试区"), QStringLiteral("测试 01"),
                   QStringLiteral("192.0.2.77"), QStringLiteral("66%"), QStringLiteral("2"), QStringLiteral("3"),
                   QStringLiteral("2"), QStringLiteral("测试|01")});
    start();
    const ClientRun run = headless(service,
                                   {QStringLiteral("--user"), QStringLiteral("demo"),
                                    QStringLiteral("--password-stdin"), QStringLiteral("--list")},
                                   "demo123");
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    const QStringList rows = run.output.split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^row: ")));
    // At least five rows: the demo's lines plus the one added above.
    EXPECT_GE(rows.size(), 5);
    EXPECT_TRUE(rows.contains(QStringLiteral("row: 测试区\t测试 01\t192.0.2.77\t66%\t2\t3\t2\t测试|01")))
        << run.output.toStdString();
    for (const QString& row : rows)
        EXPECT_EQ(row.count(QLatin1Char('\t')), 7) << row.toStdString();
}

TEST_F(HeadlessSignInTest, PickingAndPanelOptionsActAsTheUserWould) {
    start();
    const QStringList user{QStringLiteral("--user"), QStringLiteral("demo"), QStringLiteral("--password-stdin")};
    struct Case {
        const char* name;
        QStringList options;
        int exitCode;
        const char* line;
    };
    // The bad options and bad pickings each end with 4, some with a message naming the rule; an
    // accepted region, line or panel setting leaves the run to finish with 0.
    const Case cases[] = {
        {"known region and line", {"--region", "日本", "--line", "日本02"}, 0, "label: linelabel: 当前节点：日本02"},
        {"unknown region", {"--region", "火星"}, 4, nullptr},
        {"unknown line", {"--region", "日本", "--line", "香港01"}, 4, nullptr},
        {"interval below the minimum", {"--auto-change", "29"}, 4, "message: 间隔时间不能小于30秒"},
        {"both automatic changes",
         {"--auto-change", "60", "--redial", "30"},
         4,
         "message: 自动换IP和自动重拨不能同时启用"},
        {"accepted panel", {"--redial", "15", "--hotkey", "F8", "--clean-cache", "--lockout"}, 0, nullptr},
    };
    for (const Case& c : cases) {
        const ClientRun run = headless(service, user + c.options, "demo123");
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name << ": " << run.output.toStdString();
        if (c.line) {
            EXPECT_TRUE(run.output.split(QLatin1Char('\n')).contains(QString::fromUtf8(c.line)))
                << c.name << ": " << run.output.toStdString();
        }
    }
}

} // namespace
} // namespace qovane
