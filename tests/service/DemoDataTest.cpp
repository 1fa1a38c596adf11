/*
 * Runs the program with --init-demo against the fixture's database and checks the content it
 * creates. It covers accounts for each sign-in outcome, cards that are valid, expired and used,
 * lines of every marknum and status, and demo settings. It also checks that creating the demo
 * again restores the same content rather than adding to it.
 */
#include "ServiceTestSupport.h"
#include "tests/support/QtPrinters.h"

#include "server/AccountRules.h"
#include "server/AccountStore.h"
#include "server/CardStore.h"
#include "server/DemoData.h"
#include "server/LineStore.h"
#include "server/ServiceProgram.h"
#include "server/ServiceSettings.h"

#include <QHostAddress>
#include <QSet>

#include <sstream>

namespace qovane::service::testing {
namespace {

class DemoDatabase : public DatabaseFixture {
protected:
    // A failing ASSERT here stops the test before its body runs. The serve callback does nothing
    // because --init-demo is not expected to serve.
    void SetUp() override {
        std::istringstream in;
        std::ostringstream out;
        std::ostringstream err;
        AdminConsole console{in, out, err};
        const QStringList arguments{QStringLiteral("--db"), databasePath(), QStringLiteral("--init-demo")};
        ASSERT_EQ(runServiceProgram(arguments, console, [] {}), 0) << err.str();
    }

    // Gives an account only when the name and password match.
    std::optional<Account> authenticate(const char* name, const char* password) {
        return AccountStore(*database, ProtocolConstants{}).authenticate(QLatin1String(name), QLatin1String(password));
    }

    // Taken once per fixture, so every date comparison in a test uses the same day.
    const QDate today = QDate::currentDate();
};

TEST_F(DemoDatabase, AccountsCoverEverySignInOutcome) {
    const auto demo = authenticate("demo", "demo123");
    ASSERT_TRUE(demo);
    EXPECT_EQ(demo->onlineLimit, 3);
    EXPECT_EQ(demo->expires, today.addYears(1));
    EXPECT_TRUE(demo->info.isEmpty());

    const auto expired = authenticate("expired", "expired123");
    ASSERT_TRUE(expired);
    EXPECT_TRUE(isExpired(*expired, today));

    const auto trial = authenticate("trial", "trial123");
    ASSERT_TRUE(trial);
    EXPECT_FALSE(isExpired(*trial, today));
    // The trial account is not expired, yet isUsedUp already holds for it with 0 as the second
    // argument.
    EXPECT_TRUE(isUsedUp(*trial, 0));

    const auto single = authenticate("single", "single123");
    ASSERT_TRUE(single);
    EXPECT_EQ(single->onlineLimit, 1);
    EXPECT_FALSE(isExpired(*single, today));
}

TEST_F(DemoDatabase, CardsAreValidExpiredAndUsed) {
    CardStore cards(*database);
    const auto valid = cards.find(QLatin1String(demo::validCardId));
    ASSERT_TRUE(valid);
    // The valid card's id has 18 characters and its password 12.
    EXPECT_EQ(valid->id.size(), 18);
    EXPECT_EQ(QString::fromLatin1(demo::validCardPassword).size(), 12);
    EXPECT_TRUE(passwordMatches(valid->password, QLatin1String(demo::validCardPassword)));
    EXPECT_EQ(valid->days, 30);
    EXPECT_FALSE(valid->used);
    EXPECT_GE(valid->expires, today);

    const auto expired = cards.find(QLatin1String(demo::expiredCardId));
    ASSERT_TRUE(expired);
    EXPECT_LT(expired->expires, today);
    EXPECT_FALSE(expired->used);

    const auto used = cards.find(QLatin1String(demo::usedCardId));
    ASSERT_TRUE(used);
    EXPECT_TRUE(used->used);
}

// Collects the marknums, the statuses and the regions in order of first appearance. It also checks
// for at least one mode "2" line with a mode key, and that each host is a loopback address.
TEST_F(DemoDatabase, LinesCoverEveryKind) {
    const QList<LineEntry> lines = LineStore(*database).all();
    QSet<QString> marknums;
    QSet<QString> statuses;
    QStringList regions;
    bool groupLine = false;
    for (const LineEntry& line : lines) {
        marknums.insert(line.marknum);
        statuses.insert(line.l2tpStatus);
        // A list rather than a set keeps the order the regions first appear in, which the check
        // below compares.
        if (!regions.contains(line.region))
            regions.append(line.region);
        groupLine = groupLine || (line.mode == QLatin1String("2") && !line.modeKey.isEmpty());
        EXPECT_TRUE(QHostAddress(line.host).isLoopback()) << line.host.toStdString();
    }
    for (const char* marknum : {"1", "2", "3", "4", "5", "6", "7", "8"})
        EXPECT_TRUE(marknums.contains(QLatin1String(marknum))) << marknum;
    // The statuses must be exactly 1, 2 and 3, with none missing and no others.
    EXPECT_EQ(statuses, (QSet<QString>{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    EXPECT_TRUE(groupLine);
    EXPECT_EQ(regions, (QStringList{QStringLiteral("香港"), QStringLiteral("日本"), QStringLiteral("美国"),
                                    QStringLiteral("台湾")}));
}

TEST_F(DemoDatabase, SettingsAnnounceTheDemoVersion) {
    const ServiceSettings settings = loadSettings(*database);
    EXPECT_EQ(settings.version, QStringLiteral("6.10.3.2"));
    EXPECT_EQ(settings.updateMode, QStringLiteral("1"));
    EXPECT_EQ(settings.intervalMs, 60000);
    EXPECT_TRUE(settings.registrationOpen);
}

// Turns registration off, then calls createDemoDatabase directly a second time. The line count
// must stay the same, registration must be open again and the demo password must still work.
TEST_F(DemoDatabase, RunningItAgainGivesTheSameContent) {
    const qsizetype lineCount = LineStore(*database).all().size();
    storeSetting(*database, QStringLiteral("registration"), QStringLiteral("off"));
    demo::createDemoDatabase(*database, AppConfig{}, today);
    EXPECT_EQ(LineStore(*database).all().size(), lineCount);
    EXPECT_TRUE(loadSettings(*database).registrationOpen);
    EXPECT_TRUE(authenticate("demo", "demo123"));
}

} // namespace
} // namespace qovane::service::testing
