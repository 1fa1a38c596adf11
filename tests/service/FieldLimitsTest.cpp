#include "ServiceTestSupport.h"
#include "tests/support/QtPrinters.h"

#include "server/AccountStore.h"
#include "server/CardStore.h"
#include "server/FieldLimits.h"
#include "server/LineStore.h"
#include "server/SessionStore.h"

#include <QUrl>

namespace qovane::service::testing {
namespace {

// Taken from testNow() so the expiry dates written here match the dates the service computes from
// its test clock.
const QDate today = testNow().date();

// Builds a run of 'x' characters of the given length, for example 3 gives "xxx". Tests call it
// with maximumFieldLength or maximumFieldLength + 1 to land exactly on or just past the limit.
QString textOfLength(qsizetype length) {
    return QString(length, QLatin1Char('x'));
}

class FieldLimits : public RunningServiceFixture {
protected:
    void SetUp() override {
        RunningServiceFixture::SetUp();
        addAccount(QStringLiteral("demo"), QStringLiteral("demo123"), today.addDays(30));
        // A separate account for the password-change case: it changes mover's password, while the
        // later ipcheck case still logs in as demo with demo123.
        addAccount(QStringLiteral("mover"), QStringLiteral("mover123"), today.addDays(30));
        // Card C1 with password cardpw1 gives the reckon case something to spend; only the
        // at-limit request may spend it.
        CardStore(*database).add(QStringLiteral("C1"), QStringLiteral("cardpw1"), 30, today.addDays(30));
        LineStore(*database).add({QStringLiteral("香港"),
                                  QStringLiteral("香港01"),
                                  QStringLiteral("127.0.1.1"),
                                  QStringLiteral("99%"),
                                  QStringLiteral("1"),
                                  QStringLiteral("1"),
                                  QStringLiteral("1"),
                                  {}});
    }

    static Fields sessionFields(const QString& uniqueId) {
        return {{QStringLiteral("serverip"), QStringLiteral("127.0.1.1")},
                {QStringLiteral("clientip"), QStringLiteral("192.168.1.5")},
                {QStringLiteral("uniqueid"), uniqueId},
                {QStringLiteral("username"), QStringLiteral("demo")},
                {QStringLiteral("onlinetime"), QStringLiteral("1000")}};
    }

    // Reads every stored session through a fresh SessionStore on the shared database and returns
    // how many there are.
    qsizetype sessionCount() { return SessionStore(*database).all().size(); }
};

// Each script answers a request carrying one field of the longest length as usual, and refuses
// the same request with that field one character longer in its own way, changing nothing:
// the registration's name stays free, the card unspent, the password unchanged.
TEST_F(FieldLimits, EveryScriptRefusesALongerField) {
    // answer is what the script returns at the limit, and refusal is what it returns one past it;
    // the refusal text differs by script ("error", "0", "1").
    struct Case {
        const char* script;
        Fields fields;
        QString answer;
        QString refusal;
    } const cases[] = {
        {"usercheckqv61032.php",
         {{QStringLiteral("UserID"), QStringLiteral("demo")}, {QStringLiteral("Upassword"), QStringLiteral("demo123")}},
         QStringLiteral("有效期至 ") + today.addDays(30).toString(QStringLiteral("yyyy-MM-dd")),
         QStringLiteral("error")},
        {"user_self_new_saveqv61032.php",
         {{QStringLiteral("UserID"), QStringLiteral("newcomer")},
          {QStringLiteral("Upassword"), QStringLiteral("secret1")},
          {QStringLiteral("Upassword2"), QStringLiteral("secret1")}},
         QStringLiteral("ok"),
         QStringLiteral("0")},
        {"reckon_new_saveqv61032.php",
         {{QStringLiteral("UserID"), QStringLiteral("demo")},
          {QStringLiteral("Upassword"), QStringLiteral("demo123")},
          {QStringLiteral("mycardid"), QStringLiteral("C1")},
          {QStringLiteral("mycardpass"), QStringLiteral("cardpw1")}},
         QStringLiteral("ok"),
         QStringLiteral("1")},
        {"mypass_saveqv61032.php",
         {{QStringLiteral("UserID"), QStringLiteral("mover")},
          {QStringLiteral("Upassword"), QStringLiteral("mover123")},
          {QStringLiteral("Upassword1"), QStringLiteral("moved123")},
          {QStringLiteral("Upassword2"), QStringLiteral("moved123")}},
         QStringLiteral("ok"),
         QStringLiteral("1")},
        {"ipcheckqv61032.php",
         {{QStringLiteral("serverip"), QStringLiteral("127.0.1.1")},
          {QStringLiteral("username"), QStringLiteral("demo")},
          {QStringLiteral("Upassword"), QStringLiteral("demo123")},
          {QStringLiteral("checkcode"), expectedCheckCode(QStringLiteral("demo"), QStringLiteral("demo123"))}},
         config.protocol.ownCredentialsToken,
         QStringLiteral("error")},
    };
    // The over-limit request is sent first. If it had registered newcomer, spent C1 or moved
    // mover's password, the following at-limit request would be acting on changed data.
    for (const Case& c : cases) {
        Fields beyond = c.fields;
        // The long value rides in an extra field named note beside the script's usual fields.
        beyond.emplace_back(QStringLiteral("note"), textOfLength(maximumFieldLength + 1));
        EXPECT_EQ(postText(c.script, beyond), c.refusal) << c.script;
        Fields atLimit = c.fields;
        atLimit.emplace_back(QStringLiteral("note"), textOfLength(maximumFieldLength));
        EXPECT_EQ(postText(c.script, atLimit), c.answer) << c.script;
    }
}

// The limit applies to a field's name as well as its value: a name of maximumFieldLength + 1
// characters with a one-character value makes usercheck answer error even with demo's correct
// password.
TEST_F(FieldLimits, ALongerFieldNameIsRefusedToo) {
    const Fields fields{{QStringLiteral("UserID"), QStringLiteral("demo")},
                        {QStringLiteral("Upassword"), QStringLiteral("demo123")},
                        {textOfLength(maximumFieldLength + 1), QStringLiteral("1")}};
    EXPECT_EQ(postText("usercheckqv61032.php", fields), QStringLiteral("error"));
}

TEST_F(FieldLimits, ReportsWithALongerFieldAreNotRecorded) {
    // Both report scripts answer ok even when they record nothing, so the refusal can only be seen
    // through the unchanged session count.
    for (const char* script : {"statuscheckqv61032.php", "stopcheckqv61032.php"}) {
        EXPECT_EQ(postText(script, sessionFields(textOfLength(maximumFieldLength + 1))), QStringLiteral("ok"));
        EXPECT_EQ(sessionCount(), 0) << script;
    }
    // At the limit, the status report is stored, and its uniqueId keeps all maximumFieldLength
    // characters rather than being cut short.
    EXPECT_EQ(postText("statuscheckqv61032.php", sessionFields(textOfLength(maximumFieldLength))),
              QStringLiteral("ok"));
    ASSERT_EQ(sessionCount(), 1);
    EXPECT_EQ(SessionStore(*database).all().at(0).uniqueId.size(), maximumFieldLength);
}

TEST_F(FieldLimits, RegistrationKeepsAContactFieldOfTheLongestLengthWhole) {
    // A contact field exactly at the limit must survive registration and read back unchanged
    // through AccountStore.
    const QString address = textOfLength(maximumFieldLength);
    EXPECT_EQ(postText("user_self_new_saveqv61032.php", {{QStringLiteral("UserID"), QStringLiteral("longaddress")},
                                                         {QStringLiteral("Upassword"), QStringLiteral("secret1")},
                                                         {QStringLiteral("Upassword2"), QStringLiteral("secret1")},
                                                         {QStringLiteral("User_Address"), address}}),
              QStringLiteral("ok"));
    const auto contact = AccountStore(*database, config.protocol).contact(QStringLiteral("longaddress"));
    // contact may be empty for an unknown account, so the test stops here before dereferencing it.
    ASSERT_TRUE(contact);
    EXPECT_EQ(contact->address, address);
}

TEST_F(FieldLimits, LineListQueryWithALongerValueGetsNothing) {
    // The query is built by hand with the "&&" separators the client uses; note is left last so
    // each request only appends a value of the chosen length.
    const std::string query = "/sysadmin/useradmin/vpnlistqv61032.php?viewstr=" +
                              expectedViewToken(QStringLiteral("demo"), QStringLiteral("demo123")).toStdString() +
                              "&&viewuser=demo&&note=";
    EXPECT_FALSE(get(query + textOfLength(maximumFieldLength).toStdString()).text().isEmpty());
    // One character past the limit still gets HTTP 200, but with an empty body, so the refusal
    // here is an empty answer rather than an error status.
    const HttpAnswer beyond = get(query + textOfLength(maximumFieldLength + 1).toStdString());
    EXPECT_EQ(beyond.status, 200);
    EXPECT_TRUE(beyond.text().isEmpty());
}

} // namespace
} // namespace qovane::service::testing
