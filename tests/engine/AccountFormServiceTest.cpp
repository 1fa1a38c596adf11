/*
 * Drives the three forms against one service process shared by the suite and checks the answer
 * shown to the user for each row. Each effect is then confirmed by a separate account check on the
 * service's system endpoint. SetUpTestSuite seeds accounts and a card with admin commands before
 * starting the service. SetUp points each test's fresh Harness at the service's account port.
 * expectRows submits rows one after another in the order given, expecting one warning per row.
 */
#include "tests/engine/AccountFormRig.h"

#include <QCoroTask>

#include <gtest/gtest.h>

namespace qovane {
namespace {

// The forms against a real qovane-service, one for the suite, holding the demo data and the
// suite's own accounts and card. Rows run in order: some depend on what earlier ones changed.
class AccountFormServiceTest : public ::testing::Test {
protected:
    // Seeding happens before start(). The outcome is kept in started rather than asserted here, so
    // each test fails in SetUp with the service's error text.
    static void SetUpTestSuite() {
        service = std::make_unique<ServiceProcess>();
        service->admin({QStringLiteral("--init-demo")});
        // topper is created already expired; TopUpAnswers confirms this with an expire answer
        // before any top-up succeeds.
        addUser(QStringLiteral("topper"), {QStringLiteral("--expires"), QStringLiteral("2020-01-01")});
        addUser(QStringLiteral("changer"));
        // With - in the password position, the card password goes as the second argument to admin,
        // the same way addUser passes a user's password.
        service->admin({QStringLiteral("card"), QStringLiteral("add"), QStringLiteral("QVTEST000000000001"),
                        QStringLiteral("-"), QStringLiteral("--days"), QStringLiteral("30")},
                       "Pq7Rs8Tu9Vw0\n");
        started = service->start();
    }
    static void TearDownTestSuite() { service.reset(); }

    void SetUp() override {
        ASSERT_TRUE(started) << service->errorText().toStdString();
        harness.config.account = {QStringLiteral("http"), QStringLiteral("127.0.0.1"),
                                  service->port(QStringLiteral("account"))};
    }

    // Every added user gets the password validFields uses, so form rows only need to change the
    // fields under test.
    static void addUser(const QString& name, const QStringList& options = {}) {
        service->admin(QStringList{QStringLiteral("user"), QStringLiteral("add"), name, QStringLiteral("-")} + options,
                       "secret1\n");
    }

    // Uses its own ServiceClient and the system endpoint, so the check depends neither on the
    // harness nor on the account endpoint. Tests compare its answer with the error and expire
    // tokens.
    static QString accountCheck(const QString& name, const QString& password) {
        return QCoro::waitFor(ServiceClient("GBK").post(
            ServiceRequest::AccountCheck, service->hostPort(QStringLiteral("system")), 0, {name, password}));
    }

    struct Row {
        int mode;
        Fields changes;
        const char* message;
        // The value submit must return: true when the form reports success and closes.
        bool closes;
    };

    // Each row starts from validFields with its changes applied. ASSERT_EQ on the message count
    // stops the test before at(0) could be read on an empty list.
    void expectRows(Form form, std::initializer_list<Row> rows) {
        for (const Row& row : rows) {
            SCOPED_TRACE(describe(form, row.changes).toStdString() + " mode " + std::to_string(row.mode));
            harness.languageMode = row.mode;
            RecordingControlView dialog = dialogWith(validFields(form), row.changes);
            EXPECT_EQ(harness.submit(form, dialog), row.closes);
            ASSERT_EQ(dialog.messages.size(), 1);
            EXPECT_EQ(dialog.messages.at(0).kind, MessageKind::Warning);
            EXPECT_EQ(dialog.messages.at(0).text, QString::fromUtf8(row.message));
        }
    }

    static inline std::unique_ptr<ServiceProcess> service;
    static inline bool started = false;
    Harness harness;
};

TEST_F(AccountFormServiceTest, RegistrationAnswers) {
    // Row 1 registers newcomer1 with a padded password. Row 3 repeats that name and is refused
    // only because row 1 ran first, while demo comes from the demo data.
    expectRows(
        Form::Registration,
        {
            {1, {{"UserID", "newcomer1"}, {"Upassword", " fresh12 "}, {"Upassword2", " fresh12 "}}, "注册成功", true},
            {2, {{"UserID", "newcomer2"}}, "Successfully registered", true},
            {1, {{"UserID", "newcomer1"}}, "用户名已经存在，请重新输入用户名", false},
            {2, {{"UserID", "demo"}}, "User name already exists, please re-enter a new name", false},
        });
    // The stored password is the trimmed one: the check passes with it and answers error with the
    // padded form.
    EXPECT_NE(accountCheck(QStringLiteral("newcomer1"), QStringLiteral("fresh12")), QStringLiteral("error"));
    EXPECT_EQ(accountCheck(QStringLiteral("newcomer1"), QStringLiteral(" fresh12 ")), QStringLiteral("error"));

    // While registration is off both rows are refused. Turning it back on and checking newcomer3
    // shows neither refusal created the account.
    service->admin({QStringLiteral("set"), QStringLiteral("registration"), QStringLiteral("off")});
    expectRows(
        Form::Registration,
        {
            {1, {{"UserID", "newcomer3"}}, "已经停止注册功能，请联系客服", false},
            {2, {{"UserID", "newcomer3"}}, "Has stopped registration function, please contact customer service", false},
        });
    service->admin({QStringLiteral("set"), QStringLiteral("registration"), QStringLiteral("on")});
    EXPECT_EQ(accountCheck(QStringLiteral("newcomer3"), QStringLiteral("secret1")), QStringLiteral("error"));
}

TEST_F(AccountFormServiceTest, TopUpAnswers) {
    const char* wrongAccountEn = "The user name or password is incorrect, please check and try again";
    const char* wrongCardEn = "The card number or password is incorrect, please check and try again";
    // Covers a wrong account password, an unknown user, a wrong card number, a wrong card
    // password, another card refused as wrong, and an expired card in both languages; no row here
    // succeeds.
    expectRows(
        Form::TopUp,
        {
            {1, {{"UserID", "topper"}, {"Upassword", "wrong1"}}, "用户名或密码不对，请核对后再试", false},
            {2, {{"UserID", "nobody"}}, wrongAccountEn, false},
            {1, {{"UserID", "topper"}, {"mycardid", "QV2025000000000099"}}, "充值卡号或密码不对，请核对后再试", false},
            {2, {{"UserID", "topper"}, {"mycardpass", "K7m2Q9x4B8n6"}}, wrongCardEn, false},
            {2,
             {{"UserID", "topper"}, {"mycardid", "QV2025000000000003"}, {"mycardpass", "H5j9D2v7N3s1"}},
             wrongCardEn,
             false},
            {1,
             {{"UserID", "topper"}, {"mycardid", "QV2025000000000002"}, {"mycardpass", "Z3p8W1c6R4t9"}},
             "此充值卡已过期，请核对后再试",
             false},
            {2,
             {{"UserID", "topper"}, {"mycardid", "QV2025000000000002"}, {"mycardpass", "Z3p8W1c6R4t9"}},
             "This card has expired, please check and try again",
             false},
        });
    // Still expired, so none of the refused rows extended the account.
    EXPECT_EQ(accountCheck(QStringLiteral("topper"), QStringLiteral("secret1")), QStringLiteral("expire"));
    // The first row uses the card from validFields. The second uses the suite's own card with
    // every value padded by blanks, which must still succeed after trimming.
    expectRows(Form::TopUp,
               {
                   {1, {{"UserID", "topper"}}, "充值成功", true},
                   {2,
                    {{"UserID", " topper "}, {"mycardid", " QVTEST000000000001 "}, {"mycardpass", " Pq7Rs8Tu9Vw0 "}},
                    "Successfully recharged",
                    true},
               });
    // A successful top-up shows as an account check answer other than expire.
    EXPECT_NE(accountCheck(QStringLiteral("topper"), QStringLiteral("secret1")), QStringLiteral("expire"));
}

// After sign-in the address points at the main host, here the system endpoint, while the
// account endpoint stays configured: the change must land on the address of the session.
TEST_F(AccountFormServiceTest, PasswordChangeAnswersAndLeavesTheSessionPasswordAlone) {
    // With the session address on the system endpoint and the account endpoint moved to port 1, a
    // request to the account endpoint would fail. Each success therefore proves the session
    // address was used.
    harness.session.service.changePasswordUrl = QStringLiteral("http://") +
                                                service->hostPort(QStringLiteral("system")) +
                                                QStringLiteral("/sysadmin/useradmin/mypass_saveqv61032.php");
    harness.config.account.port = 1;
    harness.session.account.password = QStringLiteral("secret1");
    harness.session.account.passwordDigest = QStringLiteral("digest-of-secret1");
    const char* wrongZh = "用户名或密码不对，请核对后再试";
    // The chain runs secret1 to secret2 to secret3. The last row sends secret1 from validFields
    // again and is refused because the password is now secret3.
    expectRows(
        Form::PasswordChange,
        {
            {1, {{"UserID", "changer"}, {"Upassword", "wrong1"}}, wrongZh, false},
            {2, {{"UserID", "nobody"}}, "The user name or password is incorrect, please check and try again", false},
            {1, {{"UserID", "changer"}}, "修改成功", true},
            {2,
             {{"UserID", "changer"}, {"Upassword", "secret2"}, {"Upassword1", "secret3"}, {"Upassword2", "secret3"}},
             "Successfully updated",
             true},
            {1, {{"UserID", "changer"}}, wrongZh, false},
        });
    EXPECT_NE(accountCheck(QStringLiteral("changer"), QStringLiteral("secret3")), QStringLiteral("error"));
    // Only the service's password changes; the session's stored password and digest keep the
    // values set before the rows.
    EXPECT_EQ(harness.session.account.password, QStringLiteral("secret1"));
    EXPECT_EQ(harness.session.account.passwordDigest, QStringLiteral("digest-of-secret1"));
}

} // namespace
} // namespace qovane
