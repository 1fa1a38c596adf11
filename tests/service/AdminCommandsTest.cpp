/*
 * Runs the service program's admin commands against a fresh database in a temporary folder and
 * checks their exit codes, their output and what they leave in the database. The fixture's run
 * puts "--db" and the database path in front of every argument list and feeds a given text as
 * standard input. It captures standard output and standard error through an AdminConsole built on
 * string streams. Results are read back afterwards through the account, card, line, session and
 * settings stores. The exit codes expected are 0 for success, 1 for a name that is already taken,
 * 2 for a malformed command or value, and 4 for a bad configuration file.
 */
#include "ServiceTestSupport.h"
#include "tests/support/QtPrinters.h"

#include "server/AccountStore.h"
#include "server/CardStore.h"
#include "server/LineStore.h"
#include "server/ServiceProgram.h"
#include "server/ServiceSettings.h"
#include "server/SessionStore.h"

#include <QFile>

#include <sstream>

namespace qovane::service::testing {
namespace {

// The exit code stays -1 only if no run filled it in.
struct ProgramRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

class AdminCommands : public ::testing::Test {
protected:
    // Prepending the path first and "--db" second leaves the list as "--db <path> <arguments>".
    // The input text is what a "-" password argument reads from.
    ProgramRun run(QStringList arguments, const std::string& input = {}) {
        arguments.prepend(databasePath());
        arguments.prepend(QStringLiteral("--db"));
        std::istringstream in(input);
        std::ostringstream out;
        std::ostringstream err;
        AdminConsole console{in, out, err};
        // The callback stands for starting the server, so any admin command that reached it fails
        // the test instead of serving.
        const int exitCode = runServiceProgram(arguments, console, [] { ADD_FAILURE() << "admin command served"; });
        return {exitCode, out.str(), err.str()};
    }

    // Opened after the command ran, as a second process would.
    ServiceDatabase& database() {
        // Once opened, the connection is kept for the rest of the test, so later runs write to the
        // same file while it stays open.
        if (!database_)
            database_ = std::make_unique<ServiceDatabase>(databasePath());
        return *database_;
    }
    // Gives an empty optional when no account of that name exists; the later tests use this to
    // prove a command created nothing.
    std::optional<Account> account(const QString& name) { return AccountStore(database(), protocol).find(name); }
    // Each test gets its own temporary folder, so every test starts from an empty database.
    QString databasePath() const { return folder.filePath(QStringLiteral("admin.db")); }

    QTemporaryDir folder;
    ProtocolConstants protocol;
    // Declared after folder, so it is destroyed first and the database closes before the temporary
    // folder is removed.
    std::unique_ptr<ServiceDatabase> database_;
};

// Only the name and password are given, so every other field must take its default. The expiry is
// one year from today, the online limit 1, there are no test minutes and the info text is empty.
TEST_F(AdminCommands, UserAddUsesDefaults) {
    const ProgramRun result =
        run({QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("alice"), QStringLiteral("alice123")});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "user added: alice\n");
    const auto alice = account(QStringLiteral("alice"));
    ASSERT_TRUE(alice);
    EXPECT_EQ(alice->expires, QDate::currentDate().addYears(1));
    EXPECT_EQ(alice->onlineLimit, 1);
    EXPECT_FALSE(alice->testMinutes);
    EXPECT_TRUE(alice->info.isEmpty());
    // The stored password is checked through passwordMatches rather than by comparing it with the
    // plain text.
    EXPECT_TRUE(passwordMatches(alice->password, QStringLiteral("alice123")));
}

// The name holds a non-Latin character and a quote, and the info value starts with "--" and holds
// quotes. Option values are taken verbatim even when they look like options.
TEST_F(AdminCommands, UserAddTakesItsOptions) {
    const ProgramRun result =
        run({QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("王'五"), QStringLiteral("pw123456"),
             QStringLiteral("--expires"), QStringLiteral("2031-02-03"), QStringLiteral("--online-limit"),
             QStringLiteral("4"), QStringLiteral("--test-minutes"), QStringLiteral("30"), QStringLiteral("--info"),
             QStringLiteral("--欢迎 'quoted'")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto user = account(QStringLiteral("王'五"));
    ASSERT_TRUE(user);
    EXPECT_EQ(user->expires, QDate(2031, 2, 3));
    EXPECT_EQ(user->onlineLimit, 4);
    EXPECT_EQ(user->testMinutes, 30);
    EXPECT_EQ(user->info, QStringLiteral("--欢迎 'quoted'"));
}

// A "-" password is read from standard input. Only the first line counts and its CRLF ending is
// dropped, so "Bob5ecretPw\r\nnext line\n" yields the password "Bob5ecretPw".
TEST_F(AdminCommands, PasswordsFromStandardInputStayOffTheOutput) {
    const ProgramRun user =
        run({QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("bob"), QStringLiteral("-")},
            "Bob5ecretPw\r\nnext line\n");
    const ProgramRun card = run({QStringLiteral("card"), QStringLiteral("add"), QStringLiteral("QV1"),
                                 QStringLiteral("-"), QStringLiteral("--days"), QStringLiteral("7")},
                                "Card5ecret\n");
    ASSERT_EQ(user.exitCode, 0) << user.err;
    ASSERT_EQ(card.exitCode, 0) << card.err;
    EXPECT_TRUE(AccountStore(database(), protocol).authenticate(QStringLiteral("bob"), QStringLiteral("Bob5ecretPw")));
    EXPECT_TRUE(
        passwordMatches(CardStore(database()).find(QStringLiteral("QV1"))->password, QStringLiteral("Card5ecret")));
    // Both passwords contain "5ecret", so searching all four captured streams for it catches an
    // echo of either one.
    for (const std::string& text : {user.out, user.err, card.out, card.err}) {
        EXPECT_EQ(text.find("5ecret"), std::string::npos) << text;
    }
}

// A second "user add" for an existing name exits 1 and names the user on standard error, whatever
// password it carries.
TEST_F(AdminCommands, ATakenNameOrCardIdFails) {
    ASSERT_EQ(
        run({QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("bob"), QStringLiteral("first1")}).exitCode,
        0);
    const ProgramRun again =
        run({QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("bob"), QStringLiteral("other2")});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_EQ(again.err, "qovane-service: user bob already exists\n");
    const QStringList card{QStringLiteral("card"), QStringLiteral("add"),    QStringLiteral("C1"),
                           QStringLiteral("pw"),   QStringLiteral("--days"), QStringLiteral("3")};
    ASSERT_EQ(run(card).exitCode, 0);
    // The same card arguments run twice: the first adds card C1, the second finds the id taken.
    EXPECT_EQ(run(card).exitCode, 1);
}

// The client finds regions and lines by name regardless of letter case, the first of a name.
TEST_F(AdminCommands, ALineTheClientCouldNotPickFails) {
    // Every line gets the same host, rate and three numeric fields, so only the region and the
    // name vary between calls.
    const auto addLine = [this](const char* region, const char* name) {
        return run({QStringLiteral("line"), QStringLiteral("add"), QString::fromUtf8(region), QString::fromUtf8(name),
                    QStringLiteral("127.0.1.1"), QStringLiteral("99%"), QStringLiteral("1"), QStringLiteral("1"),
                    QStringLiteral("1")});
    };
    ASSERT_EQ(addLine("HK", "HK01").exitCode, 0);
    // Names are compared without letter case within a region. "hk01" clashes with the stored
    // "HK01", and the message uses the stored spelling.
    const ProgramRun sameName = addLine("HK", "hk01");
    EXPECT_EQ(sameName.exitCode, 1);
    EXPECT_EQ(sameName.err, "qovane-service: line HK01 already exists in HK\n");
    // A region spelled with other letter case than one already stored is refused, even with a new
    // line name.
    const ProgramRun otherSpelling = addLine("hk", "HK02");
    EXPECT_EQ(otherSpelling.exitCode, 1);
    EXPECT_EQ(otherSpelling.err, "qovane-service: region hk is already listed as HK\n");
    EXPECT_EQ(addLine("HK", "HK02").exitCode, 0);
    // A name only has to be unique within its region, so HK01 may appear again under JP.
    EXPECT_EQ(addLine("JP", "HK01").exitCode, 0);
    // The three lines stored are HK/HK01, HK/HK02 and JP/HK01.
    EXPECT_EQ(LineStore(database()).all().size(), 3);
}

// Every case must exit 2 with a message starting "qovane-service: " that never echoes the password
// "S3cretPw!". The cases cover a missing password, month 13, a negative online limit, a card
// option on a user, a "-" password with empty input, extra arguments, a card without or with zero
// days, and line fields the client could not read back. They also cover unparsable settings, an
// extra argument to sessions and an unknown option.
TEST_F(AdminCommands, MalformedCommandsAreUsageErrors) {
    const QStringList cases[] = {
        {QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("bob")},
        {QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("bob"), QStringLiteral("S3cretPw!"),
         QStringLiteral("--expires"), QStringLiteral("2031-13-01")},
        {QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("bob"), QStringLiteral("S3cretPw!"),
         QStringLiteral("--online-limit"), QStringLiteral("-1")},
        {QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("bob"), QStringLiteral("S3cretPw!"),
         QStringLiteral("--days"), QStringLiteral("3")},
        {QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("bob"), QStringLiteral("-")},
        {QStringLiteral("user"), QStringLiteral("delete"), QStringLiteral("bob"), QStringLiteral("S3cretPw!")},
        {QStringLiteral("card"), QStringLiteral("add"), QStringLiteral("C1"), QStringLiteral("S3cretPw!")},
        {QStringLiteral("card"), QStringLiteral("add"), QStringLiteral("C1"), QStringLiteral("S3cretPw!"),
         QStringLiteral("--days"), QStringLiteral("0")},
        {QStringLiteral("line"), QStringLiteral("add"), QStringLiteral("r"), QStringLiteral("n"), QStringLiteral("h")},
        {QStringLiteral("line"), QStringLiteral("add"), QStringLiteral("r"), QStringLiteral("a,b"), QStringLiteral("h"),
         QStringLiteral("9%"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1")},
        {QStringLiteral("line"), QStringLiteral("add"), QStringLiteral("r"), QStringLiteral("a=b"), QStringLiteral("h"),
         QStringLiteral("9%"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1")},
        // The client would skip the line as a comment, or trim the blanks off its texts.
        {QStringLiteral("line"), QStringLiteral("add"), QStringLiteral("r"), QStringLiteral(";hidden"),
         QStringLiteral("h"), QStringLiteral("9%"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1")},
        {QStringLiteral("line"), QStringLiteral("add"), QStringLiteral("r "), QStringLiteral("n"), QStringLiteral("h"),
         QStringLiteral("9%"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1")},
        {QStringLiteral("line"), QStringLiteral("add"), QStringLiteral("r"), QStringLiteral("n"), QStringLiteral("h"),
         QStringLiteral("9%"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("\tkey")},
        // The scrambled host in the line list carries Latin-1 only.
        {QStringLiteral("line"), QStringLiteral("add"), QStringLiteral("r"), QStringLiteral("n"),
         QStringLiteral("香港.example"), QStringLiteral("9%"), QStringLiteral("1"), QStringLiteral("1"),
         QStringLiteral("1")},
        {QStringLiteral("set"), QStringLiteral("interval"), QStringLiteral("often")},
        {QStringLiteral("set"), QStringLiteral("registration"), QStringLiteral("yes")},
        {QStringLiteral("set"), QStringLiteral("version")},
        {QStringLiteral("set"), QStringLiteral("signin-failures"), QStringLiteral("-1")},
        {QStringLiteral("set"), QStringLiteral("signin-brake"), QStringLiteral("0")},
        {QStringLiteral("set"), QStringLiteral("signin-brake"), QStringLiteral("1 minute")},
        {QStringLiteral("sessions"), QStringLiteral("all")},
        {QStringLiteral("--bogus")},
    };
    for (const QStringList& arguments : cases) {
        const ProgramRun result = run(arguments);
        EXPECT_EQ(result.exitCode, 2) << arguments.join(QLatin1Char(' ')).toStdString();
        // rfind with start position 0 is a starts-with test: it returns 0 only when the prefix
        // begins the text.
        EXPECT_EQ(result.err.rfind("qovane-service: ", 0), 0u) << result.err;
        EXPECT_EQ(result.err.find("S3cretPw"), std::string::npos) << result.err;
    }
    // Some cases would add bob if their mistake were ignored, so bob must still not exist
    // afterwards.
    EXPECT_FALSE(account(QStringLiteral("bob")));
}

// An unknown key exits 2, and the message lists the keys in this order: version, update-mode,
// download-url, interval, bypass, main, registration.
TEST_F(AdminCommands, AnUnknownSettingListsTheKeys) {
    const ProgramRun result = run({QStringLiteral("set"), QStringLiteral("colour"), QStringLiteral("blue")});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find("version, update-mode, download-url, interval, bypass, main, registration"),
              std::string::npos)
        << result.err;
}

// Each key is set in a run of its own and all are loaded together afterwards. Later settings must
// not overwrite earlier ones. "off" turns into registrationOpen false, and interval and the
// sign-in values turn into numbers.
TEST_F(AdminCommands, SettingsAreStored) {
    const std::pair<const char*, const char*> values[] = {
        {"version", "7.0.1.5"},  {"update-mode", "2"},     {"download-url", "https://example.com/q.exe"},
        {"interval", "30000"},   {"bypass", "192.0.2.7"},  {"main", "192.0.2.8:9000"},
        {"registration", "off"}, {"signin-failures", "3"}, {"signin-brake", "120"},
    };
    for (const auto& [key, value] : values) {
        const ProgramRun result = run({QStringLiteral("set"), QLatin1String(key), QLatin1String(value)});
        EXPECT_EQ(result.exitCode, 0) << key << ": " << result.err;
    }
    const ServiceSettings settings = loadSettings(database());
    EXPECT_EQ(settings.version, QStringLiteral("7.0.1.5"));
    EXPECT_EQ(settings.updateMode, QStringLiteral("2"));
    EXPECT_EQ(settings.downloadUrl, QStringLiteral("https://example.com/q.exe"));
    EXPECT_EQ(settings.intervalMs, 30000);
    EXPECT_EQ(settings.bypass, QStringLiteral("192.0.2.7"));
    EXPECT_EQ(settings.main, QStringLiteral("192.0.2.8:9000"));
    EXPECT_FALSE(settings.registrationOpen);
    EXPECT_EQ(settings.signInFailures, 3);
    EXPECT_EQ(settings.signInBrakeSeconds, 120);
}

// A value the client would read otherwise than stored is refused and leaves the setting alone.
TEST_F(AdminCommands, SettingsTheClientCannotReadAsGivenAreRefused) {
    // The refused values are a URL with parentheses, a non-http scheme, ports 65536 and 0, a
    // missing port, an interval of 99 and a brake of 0.
    const std::pair<const char*, const char*> values[] = {
        {"download-url", "http://example.com/setup(1).exe"},
        {"download-url", "ftp://example.com/setup.exe"},
        {"main", "192.0.2.8:65536"},
        {"main", "192.0.2.8:0"},
        {"main", "192.0.2.8"},
        {"interval", "99"},
        {"signin-brake", "0"},
    };
    for (const auto& [key, value] : values) {
        const ProgramRun result = run({QStringLiteral("set"), QLatin1String(key), QLatin1String(value)});
        // The message must name the refused key so the operator can tell which value failed.
        EXPECT_EQ(result.exitCode, 2) << key << " " << value;
        EXPECT_NE(result.err.find(key), std::string::npos) << result.err;
    }
    const ServiceSettings settings = loadSettings(database());
    // Every attempt at download-url and main was refused, so both must still be empty.
    EXPECT_TRUE(settings.downloadUrl.isEmpty());
    EXPECT_TRUE(settings.main.isEmpty());
}

// The first line fills all eight fields plus a mode key that holds "|" and "&"; the second leaves
// the mode key out.
TEST_F(AdminCommands, LineAddKeepsEveryField) {
    ASSERT_EQ(run({QStringLiteral("line"), QStringLiteral("add"), QStringLiteral("台湾"), QStringLiteral("台湾组合"),
                   QStringLiteral("127.0.1.32"), QStringLiteral("95%"), QStringLiteral("1"), QStringLiteral("3"),
                   QStringLiteral("2"), QStringLiteral("日本|01&香港")})
                  .exitCode,
              0);
    ASSERT_EQ(run({QStringLiteral("line"), QStringLiteral("add"), QStringLiteral("香港"), QStringLiteral("香港01"),
                   QStringLiteral("127.0.1.1"), QStringLiteral("99%"), QStringLiteral("2"), QStringLiteral("1"),
                   QStringLiteral("1")})
                  .exitCode,
              0);
    const QList<LineEntry> lines = LineStore(database()).all();
    ASSERT_EQ(lines.size(), 2);
    // all returns lines in the order they were added, so the first line added is at index 0.
    const LineEntry& group = lines.at(0);
    EXPECT_EQ(group.region, QStringLiteral("台湾"));
    EXPECT_EQ(group.name, QStringLiteral("台湾组合"));
    EXPECT_EQ(group.host, QStringLiteral("127.0.1.32"));
    EXPECT_EQ(group.rate, QStringLiteral("95%"));
    EXPECT_EQ(group.marknum, QStringLiteral("1"));
    EXPECT_EQ(group.l2tpStatus, QStringLiteral("3"));
    EXPECT_EQ(group.mode, QStringLiteral("2"));
    EXPECT_EQ(group.modeKey, QStringLiteral("日本|01&香港"));
    EXPECT_TRUE(lines.at(1).modeKey.isEmpty());
}

// Sessions are written straight through SessionStore before the command runs, through the
// connection that database() opens first.
TEST_F(AdminCommands, SessionsAreListedOnePerLine) {
    SessionStore sessions(database());
    const QDateTime start(QDate(2030, 6, 15), QTime(10, 0, 0));
    sessions.recordReport(
        {QStringLiteral("u-1"), QStringLiteral("demo"), QStringLiteral("127.0.1.1"), {}, {}, 10, 20, 0},
        start.toMSecsSinceEpoch());
    // A closed session's start is its close time minus the last field taken as milliseconds.
    // 11:00:00 minus 60'000 ms gives the 10:59:00 printed below.
    sessions.close({QStringLiteral("u-2"), QStringLiteral("张三"), QStringLiteral("127.0.1.2"), {}, {}, 30, 40, 60'000},
                   start.addSecs(3600).toMSecsSinceEpoch());
    const ProgramRun result = run({QStringLiteral("sessions")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Each session prints id, name, host, start, its end or "online", and the two counters,
    // separated by tabs.
    EXPECT_EQ(QString::fromStdString(result.out),
              QStringLiteral("u-1\tdemo\t127.0.1.1\t2030-06-15 10:00:00\tonline\t10\t20\n"
                             "u-2\t张三\t127.0.1.2\t2030-06-15 10:59:00\t2030-06-15 11:00:00\t30\t40\n"));
}

// A non-numeric port in the configuration file makes even the read-only sessions command exit 4.
TEST_F(AdminCommands, ABadConfigurationEndsWithCode4) {
    const QString configPath = folder.filePath(QStringLiteral("bad.conf"));
    QFile file(configPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[endpoints]\ncheck=not a port\n");
    file.close();
    const ProgramRun result = run({QStringLiteral("--config"), configPath, QStringLiteral("sessions")});
    EXPECT_EQ(result.exitCode, 4);
    EXPECT_EQ(result.err.rfind("qovane-service: ", 0), 0u);
    // Exactly one newline means the failure is reported on a single line.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1);
}

// --help writes its usage to standard output and exits 0.
TEST_F(AdminCommands, HelpPrintsUsage) {
    const ProgramRun result = run({QStringLiteral("--help")});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_NE(result.out.find("usage: qovane-service"), std::string::npos);
}

} // namespace
} // namespace qovane::service::testing
