/*
 * Checks the three forms against a local Responder, with no service: local refusals with their
 * message and focus and no request, the connection rule for registration, and cancellation. It
 * also covers values at the edges of each check, the exact path and body posted, and the choice
 * between session address and account endpoint. The rest covers answers that count as failure and
 * the texts applied to each dialog. The fixture's responder answers ok, which every successful
 * submission here relies on.
 */
#include "tests/engine/AccountFormRig.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

namespace qovane {
namespace {

class AccountFormsTest : public ::testing::Test {
protected:
    // Replaces the port the Harness starts with, so submissions that pass the checks land on
    // responder.
    void SetUp() override { harness.config.account = responder.endpoint(); }

    Harness harness;
    Responder responder{"ok"};
};

TEST_F(AccountFormsTest, RefusalsShowTheirMessageFocusTheirFieldAndSendNothing) {
    // focus is the control name the form must focus after refusing; simplified and english are the
    // expected warnings in each language.
    struct Row {
        Form form;
        Fields changes;
        const char* simplified;
        const char* english;
        const char* focus;
    };
    // Eight blanks count as empty after trimming, so they fail the six-character minimum though
    // their raw length is eight.
    const QString eightBlanks(8, QLatin1Char(' '));
    // The name checks share one text across all three forms, as do the confirmation and mismatch
    // checks.
    const char* nameEmptyZh = "用户名不能为空";
    const char* nameEmptyEn = "The user name cannot be empty";
    const char* nameCharsZh = "用户名只能为字母和数字或两者的组合";
    const char* nameCharsEn = "User name can only be letters and numbers or a combination of the two";
    const char* confirmZh = "确认密码不能为空";
    const char* confirmEn = "Confirm Password can not be empty";
    const char* differZh = "输入的二次密码不一致";
    const char* differEn = "The two input password do not match";
    const char* contactZh = "联系信息至少要填写一项";
    const char* contactEn = "The above 4 at least need to fill in 1";
    // Only the first failing check speaks: an empty name, password and contact give the empty name
    // message, and an empty confirmation with no contact gives the confirmation message. Length is
    // judged on trimmed text (" 12345 " is five characters), while the two passwords are compared
    // as typed. So a trailing blank or another case is a mismatch. Mismatches focus the first
    // password field, a missing contact focuses Upassword, and a padded 17-character card number
    // is refused like the bare one.
    const Row rows[] = {
        {Form::Registration, {{"UserID", ""}}, nameEmptyZh, nameEmptyEn, "UserID"},
        {Form::Registration, {{"UserID", " \t "}}, nameEmptyZh, nameEmptyEn, "UserID"},
        {Form::Registration,
         {{"UserID", ""}, {"Upassword", ""}, {"User_True", ""}},
         nameEmptyZh,
         nameEmptyEn,
         "UserID"},
        {Form::Registration, {{"UserID", "al ice"}}, nameCharsZh, nameCharsEn, "UserID"},
        {Form::Registration, {{"UserID", "al_ice"}}, nameCharsZh, nameCharsEn, "UserID"},
        {Form::Registration, {{"UserID", "张三"}}, nameCharsZh, nameCharsEn, "UserID"},
        {Form::Registration, {{"UserID", "ａlice"}}, nameCharsZh, nameCharsEn, "UserID"},
        {Form::Registration,
         {{"Upassword", "12345"}, {"Upassword2", "12345"}},
         "密码至少6位",
         "Need at least 6",
         "Upassword"},
        {Form::Registration,
         {{"Upassword", eightBlanks}, {"Upassword2", eightBlanks}},
         "密码至少6位",
         "Need at least 6",
         "Upassword"},
        {Form::Registration,
         {{"Upassword", " 12345 "}, {"Upassword2", ""}},
         "密码至少6位",
         "Need at least 6",
         "Upassword"},
        {Form::Registration, {{"Upassword2", ""}, {"User_True", ""}}, confirmZh, confirmEn, "Upassword2"},
        {Form::Registration, {{"Upassword2", "   "}}, confirmZh, confirmEn, "Upassword2"},
        {Form::Registration, {{"Upassword2", "secret1 "}}, differZh, differEn, "Upassword"},
        {Form::Registration, {{"Upassword2", "Secret1"}}, differZh, differEn, "Upassword"},
        {Form::Registration, {{"User_True", ""}}, contactZh, contactEn, "Upassword"},
        {Form::Registration, {{"User_True", " \r\n"}}, contactZh, contactEn, "Upassword"},

        {Form::TopUp, {{"UserID", ""}}, nameEmptyZh, nameEmptyEn, "UserID"},
        {Form::TopUp, {{"UserID", "a-b"}}, nameCharsZh, nameCharsEn, "UserID"},
        {Form::TopUp, {{"Upassword", "  "}}, "密码不能为空", "Password can not be empty", "Upassword"},
        {Form::TopUp,
         {{"mycardid", ""}, {"mycardpass", ""}},
         "充值卡号不能为空",
         "Card number can not be empty",
         "mycardid"},
        {Form::TopUp,
         {{"mycardid", "QV202500000000000"}},
         "充值卡号格式不对",
         "Card number format is wrong",
         "mycardid"},
        {Form::TopUp,
         {{"mycardid", " QV202500000000000 "}},
         "充值卡号格式不对",
         "Card number format is wrong",
         "mycardid"},
        {Form::TopUp, {{"mycardpass", " "}}, "充值卡密码不能为空", "Card password can not be empty", "mycardpass"},
        {Form::TopUp,
         {{"mycardpass", "K7m2Q9x4B8n"}},
         "充值卡密码格式不对",
         "Card password format is wrong",
         "mycardpass"},

        {Form::PasswordChange, {{"UserID", ""}}, nameEmptyZh, nameEmptyEn, "UserID"},
        {Form::PasswordChange, {{"UserID", "a.b"}}, nameCharsZh, nameCharsEn, "UserID"},
        {Form::PasswordChange, {{"Upassword", ""}}, "旧密码不能为空", "Password cannot be empty", "Upassword"},
        {Form::PasswordChange,
         {{"Upassword1", "12345"}, {"Upassword2", "12345"}},
         "新密码至少6位",
         "Need at least 6",
         "Upassword1"},
        {Form::PasswordChange,
         {{"Upassword1", "      "}, {"Upassword2", "      "}},
         "新密码至少6位",
         "Need at least 6",
         "Upassword1"},
        {Form::PasswordChange, {{"Upassword2", ""}}, confirmZh, confirmEn, "Upassword2"},
        {Form::PasswordChange, {{"Upassword2", "secret2 "}}, differZh, differEn, "Upassword1"},
    };
    // Each of the 31 rows runs once per language on a fresh dialog; only languageMode changes on
    // the shared Harness between runs.
    for (const Row& row : rows) {
        for (const auto& [mode, expected] :
             {std::pair{language::simplifiedChinese, row.simplified}, std::pair{language::english, row.english}}) {
            SCOPED_TRACE(describe(row.form, row.changes).toStdString() + " mode " + std::to_string(mode));
            harness.languageMode = mode;
            RecordingControlView dialog = dialogWith(validFields(row.form), row.changes);
            EXPECT_FALSE(harness.submit(row.form, dialog));
            ASSERT_EQ(dialog.messages.size(), 1);
            EXPECT_EQ(dialog.messages.at(0).kind, MessageKind::Warning);
            EXPECT_EQ(dialog.messages.at(0).text, QString::fromUtf8(expected));
            EXPECT_EQ(dialog.focused, QLatin1String(row.focus));
        }
    }
    // Checked once after all 62 submissions: none of the refusals may reach the responder.
    EXPECT_EQ(responder.requests(), 0);
}

TEST_F(AccountFormsTest, RegistrationWhileConnectedOnlyAsksToDisconnect) {
    // The connection check comes before any field check: even an empty dialog gets only the
    // disconnect warning, and no field is focused.
    harness.session.dial.connected = true;
    for (const auto& [mode, expected] : {std::pair{language::simplifiedChinese, "请您断开连接后进行操作"},
                                         std::pair{language::english, "Please disconnect before you operate"}}) {
        harness.languageMode = mode;
        // An empty dialog and a fully valid one must get the same single warning.
        for (const Fields& fields : {Fields{}, validFields(Form::Registration)}) {
            RecordingControlView dialog = dialogWith(fields);
            EXPECT_FALSE(harness.submit(Form::Registration, dialog));
            ASSERT_EQ(dialog.messages.size(), 1);
            EXPECT_EQ(dialog.messages.at(0).text, QString::fromUtf8(expected));
            EXPECT_EQ(dialog.focused, QString());
        }
    }
    // Neither dialog in either language reaches the responder.
    EXPECT_EQ(responder.requests(), 0);
}

// A submission cancelled (its dialog closed, a newer one started) while the service is asked
// shows no answer and does not close anything, though the service got the form.
TEST_F(AccountFormsTest, CancelledSubmissionShowsNoAnswer) {
    for (Form form : {Form::Registration, Form::TopUp, Form::PasswordChange}) {
        SCOPED_TRACE(formName(form));
        // Counting from before keeps earlier forms' requests out of each form's check.
        const int before = responder.requests();
        RecordingControlView dialog = dialogWith(validFields(form));
        // true cancels right after the request starts; the form must return false and show
        // nothing.
        EXPECT_FALSE(harness.submit(form, dialog, true));
        EXPECT_TRUE(dialog.messages.isEmpty());
        // The cancelled task can return before the server thread counts the request, so the count
        // is polled rather than read once.
        EXPECT_TRUE(testing::waitUntil([&] { return responder.requests() == before + 1; }));
    }
}

TEST_F(AccountFormsTest, TopUpAndPasswordChangeDoNotCareAboutTheConnection) {
    // connected stays true for both forms, and each must still send and succeed.
    harness.session.dial.connected = true;
    for (Form form : {Form::TopUp, Form::PasswordChange}) {
        RecordingControlView dialog = dialogWith(validFields(form));
        EXPECT_TRUE(harness.submit(form, dialog)) << formName(form);
    }
    // One request per form.
    EXPECT_EQ(responder.requests(), 2);
}

// Values at the edge of a check that must pass it and reach the service.
TEST_F(AccountFormsTest, BorderlineValuesAreSent) {
    struct Row {
        Form form;
        Fields changes;
        // A prefix only, since the rest of the body holds the other fields.
        const char* bodyStart;
    };
    // A name padded with blanks, tab or line breaks is trimmed. A blank inside a password is kept
    // and sent as +, so " 123 45 " trims to six characters and passes the minimum. User_QQ alone
    // satisfies the contact rule, and a card number of twenty non-ASCII characters passes the
    // format check. The top-up password and the old password accept one character.
    const Row rows[] = {
        {Form::Registration, {{"UserID", "  alice  "}}, "UserID=alice&"},
        {Form::Registration, {{"UserID", "\talice\r\n"}}, "UserID=alice&"},
        {Form::Registration, {{"UserID", "Alice2025"}}, "UserID=Alice2025&"},
        {Form::Registration, {{"Upassword", "123456"}, {"Upassword2", "123456"}}, "UserID=alice&Upassword=123456&"},
        {Form::Registration, {{"Upassword", " 123 45 "}, {"Upassword2", " 123 45 "}}, "UserID=alice&Upassword=123+45&"},
        {Form::Registration, {{"User_True", ""}, {"User_QQ", "10001"}}, "UserID=alice&"},
        {Form::TopUp, {{"mycardid", "QV2025000000000001"}, {"mycardpass", "K7m2Q9x4B8n5"}}, "UserID=alice&"},
        {Form::TopUp, {{"mycardid", "卡号卡号卡号卡号卡号卡号卡号卡号卡号卡号"}}, "UserID=alice&"},
        {Form::TopUp, {{"Upassword", "x"}}, "UserID=alice&Upassword=x&"},
        {Form::PasswordChange, {{"Upassword1", "123456"}, {"Upassword2", "123456"}}, "UserID=alice&"},
        {Form::PasswordChange, {{"Upassword", "x"}}, "UserID=alice&Upassword=x&"},
    };
    // Every row must add exactly one request, so sent counts the rows so far.
    int sent = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(describe(row.form, row.changes).toStdString());
        RecordingControlView dialog = dialogWith(validFields(row.form), row.changes);
        EXPECT_TRUE(harness.submit(row.form, dialog));
        EXPECT_EQ(responder.requests(), ++sent);
        // body() holds the last request, which is this row's.
        EXPECT_TRUE(responder.body().starts_with(row.bodyStart)) << responder.body();
        // A passing submission focuses no field.
        EXPECT_EQ(dialog.focused, QString());
    }
}

TEST_F(AccountFormsTest, PostsTrimmedValuesInCatalogueOrder) {
    struct Row {
        Form form;
        Fields fields;
        const char* path;
        const char* body;
    };
    // Each body lists the form's fields in catalogue order, values trimmed and form-encoded.
    // Blanks inside become +; &, =, +, /, @ and parentheses are percent-escaped, as are the bytes
    // of non-ASCII text. An empty field is still sent, as User_QQ= shows, and only the
    // registration body carries the machine fields after the form's own.
    const Row rows[] = {
        {Form::Registration,
         {{"UserID", " bob "},
          {"Upassword", " pa&ss= "},
          {"Upassword2", " pa&ss= "},
          {"User_True", " 张三 "},
          {"User_Mobile", "\t13800000000"},
          {"Email_Address", "b@example.org "},
          {"User_QQ", ""},
          {"User_Address", " 北京 1号 "}},
         "/sysadmin/useradmin/user_self_new_saveqv61032.php",
         "UserID=bob&Upassword=pa%26ss%3D&Upassword2=pa%26ss%3D&User_True=%E5%BC%A0%E4%B8%89"
         "&User_Mobile=13800000000&Email_Address=b%40example.org&User_QQ=&User_Address=%E5%8C%97%E4%BA%AC+1%E5%8F%B7"
         "&usersid=S-1-5-21-1-2-3-1000&usermac=AA-BB-CC-00-11-22&userpcname=desk"
         "&userosname=Debian+GNU%2FLinux+12+%2864%29"},
        {Form::TopUp,
         {{"UserID", "bob "},
          {"Upassword", " p w "},
          {"mycardid", " QV2025000000000001"},
          {"mycardpass", "K7m2Q9x4B8n5 "}},
         "/sysadmin/useradmin/reckon_new_saveqv61032.php",
         "UserID=bob&Upassword=p+w&mycardid=QV2025000000000001&mycardpass=K7m2Q9x4B8n5"},
        {Form::PasswordChange,
         {{"UserID", " bob"}, {"Upassword", " old "}, {"Upassword1", " new+12 "}, {"Upassword2", " new+12 "}},
         "/sysadmin/useradmin/mypass_saveqv61032.php",
         "UserID=bob&Upassword=old&Upassword1=new%2B12&Upassword2=new%2B12"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(formName(row.form));
        RecordingControlView dialog = dialogWith(row.fields);
        // The path and body checked are those of the request this row made, the last one the
        // responder saw.
        EXPECT_TRUE(harness.submit(row.form, dialog));
        EXPECT_EQ(responder.path(), row.path);
        EXPECT_EQ(responder.body(), row.body);
    }
}

// Before sign-in the session has no account addresses and the account endpoint answers; after
// sign-in the address built then is used, whatever the account endpoint is.
TEST_F(AccountFormsTest, PostsToTheSessionAddressWhenThereIsOneElseToTheAccountEndpoint) {
    struct Row {
        Form form;
        // The ServiceAnnouncement member that, once set, must receive this row's form.
        QString ServiceAnnouncement::*url;
        const char* path;
    };
    const Row rows[] = {
        {Form::Registration, &ServiceAnnouncement::registerUrl, "/sysadmin/useradmin/user_self_new_saveqv61032.php"},
        {Form::TopUp, &ServiceAnnouncement::topUpUrl, "/sysadmin/useradmin/reckon_new_saveqv61032.php"},
        {Form::PasswordChange, &ServiceAnnouncement::changePasswordUrl, "/sysadmin/useradmin/mypass_saveqv61032.php"},
    };
    // A second responder acts as the main host, so requests to each address are counted apart.
    Responder mainHost{"ok"};
    harness.languageMode = language::english;
    for (const Row& row : rows) {
        SCOPED_TRACE(formName(row.form));
        // harness.session keeps addresses set by earlier rows. Each form has its own member,
        // though, so a row's first submission still goes to the account endpoint.
        const int before = responder.requests();
        RecordingControlView first = dialogWith(validFields(row.form));
        EXPECT_TRUE(harness.submit(row.form, first));
        EXPECT_EQ(responder.requests(), before + 1);
        EXPECT_EQ(responder.path(), row.path);

        // Pointing the address at mainHost with the same path must move the second submission
        // there. responder's count staying at before + 1 shows the account endpoint was skipped.
        harness.session.service.*row.url = mainHost.url(row.path);
        const int mainBefore = mainHost.requests();
        RecordingControlView second = dialogWith(validFields(row.form));
        EXPECT_TRUE(harness.submit(row.form, second));
        EXPECT_EQ(mainHost.requests(), mainBefore + 1);
        EXPECT_EQ(mainHost.path(), row.path);
        EXPECT_EQ(responder.requests(), before + 1);
    }
}

// The answers the service never gives: a token with a line break, another case, nothing at all.
TEST(AccountFormAnswers, AnythingButTheExactTokensIsAFailure) {
    struct Row {
        Form form;
        // The failure warning each form must show in each language.
        const char* simplified;
        const char* english;
    };
    const Row rows[] = {
        {Form::Registration, "注册失败，请再试", "Registration failed, please try again"},
        {Form::TopUp, "充值失败，请稍后再试", "Recharge failed, please try again later"},
        {Form::PasswordChange, "修改失败，请稍后再试", "update failed, please try again later"},
    };
    // Near misses of the ok token: a trailing line break, upper case, a leading blank and another
    // digit. dead is port 1, where nothing answers.
    Responder lineBreak{"ok\n"}, upperCase{"OK"}, padded{" 1"}, other{"0"};
    const Endpoint dead{QStringLiteral("http"), QStringLiteral("127.0.0.1"), 1};
    for (const Endpoint& endpoint :
         {lineBreak.endpoint(), upperCase.endpoint(), padded.endpoint(), other.endpoint(), dead}) {
        for (const Row& row : rows) {
            for (const auto& [mode, expected] :
                 {std::pair{language::simplifiedChinese, row.simplified}, std::pair{language::english, row.english}}) {
                SCOPED_TRACE(std::string(formName(row.form)) + " at " + endpoint.baseUrl().toStdString());
                // A fresh Harness for each run, so one run's endpoint and mode cannot leak into
                // the next.
                Harness harness;
                harness.config.account = endpoint;
                harness.languageMode = mode;
                RecordingControlView dialog = dialogWith(validFields(row.form));
                EXPECT_FALSE(harness.submit(row.form, dialog));
                ASSERT_EQ(dialog.messages.size(), 1);
                EXPECT_EQ(dialog.messages.at(0).kind, MessageKind::Warning);
                EXPECT_EQ(dialog.messages.at(0).text, QString::fromUtf8(expected));
            }
        }
    }
    // Three forms in two languages each posted once to the line-break responder, giving 6. So the
    // failures there came from the answer, not from a request left unsent.
    EXPECT_EQ(lineBreak.requests(), 6);
}

TEST(AccountFormTexts, EachDialogIsLabelledInTheLanguage) {
    struct Row {
        int mode;
        Form form;
        const char* caption;
        const char* firstLabel;
        const char* lastLabel;
        const char* submit;
        const char* cancel;
    };
    // Mode 0 for top-up and mode 1 for the others both give the simplified texts. Mode 2 gives
    // English, and mode 3 the simplified texts prefixed with T:.
    const Row rows[] = {
        {1, Form::Registration, "帐户注册", "用户名:", "地址:", "注册", "取消"},
        {2, Form::Registration, "Register", "UserName:", "Address:", "Submit", "Cancel"},
        {3, Form::Registration, "T:帐户注册", "T:用户名:", "T:地址:", "T:注册", "T:取消"},
        {0, Form::TopUp, "帐户充值", "用户名:", "充值密码:", "充值", "取消"},
        {2, Form::TopUp, "Top Up by Pre-paid cards", "UserID:", "Card Password:", "Submit", "Cancel"},
        {3, Form::TopUp, "T:帐户充值", "T:用户名:", "T:充值密码:", "T:充值", "T:取消"},
        {1, Form::PasswordChange, "修改密码", "用户名:", "确认密码:", "修改", "取消"},
        {2, Form::PasswordChange, "Update Password", "UserID:", "Confirm Password:", "Submit", "Cancel"},
        {3, Form::PasswordChange, "T:修改密码", "T:用户名:", "T:确认密码:", "T:修改", "T:取消"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(formName(row.form)) + " mode " + std::to_string(row.mode));
        Harness harness;
        harness.languageMode = row.mode;
        RecordingControlView dialog;
        // Keeps the catalogue returned by the chosen form's texts() for the checks below. Each
        // branch builds its own view and form, since the form types differ.
        const AccountFormTexts* texts = nullptr;
        if (row.form == Form::Registration) {
            texts = &RegistrationForm::texts();
            NamedAccountFormView view(dialog, texts->fields);
            RegistrationForm(harness.context).applyTexts(view);
        } else if (row.form == Form::TopUp) {
            texts = &TopUpForm::texts();
            NamedAccountFormView view(dialog, texts->fields);
            TopUpForm(harness.context).applyTexts(view);
        } else {
            texts = &PasswordChangeForm::texts();
            NamedAccountFormView view(dialog, texts->fields);
            PasswordChangeForm(harness.context).applyTexts(view);
        }
        // The caption is stored under the empty control name and the buttons under sButton1 and
        // sButton2. Labels are stored under accountControl::labelOf of each field name.
        EXPECT_EQ(dialog.texts.value(QString()), QString::fromUtf8(row.caption));
        EXPECT_EQ(dialog.texts.value(accountControl::labelOf(texts->fields.first().name)),
                  QString::fromUtf8(row.firstLabel));
        EXPECT_EQ(dialog.texts.value(accountControl::labelOf(texts->fields.last().name)),
                  QString::fromUtf8(row.lastLabel));
        EXPECT_EQ(dialog.texts.value(QStringLiteral("sButton1")), QString::fromUtf8(row.submit));
        EXPECT_EQ(dialog.texts.value(QStringLiteral("sButton2")), QString::fromUtf8(row.cancel));
        // Every field must get a label, not just the first and last.
        for (const AccountField& field : texts->fields)
            EXPECT_FALSE(dialog.texts.value(accountControl::labelOf(field.name)).isEmpty()) << field.name.toStdString();
    }
}

TEST(AccountFormTexts, RegistrationHintIsInTheLanguage) {
    Harness harness;
    for (const auto& [mode, expected] : {std::pair{1, "联系信息至少要填写一项"}, std::pair{2, "need to fill in 1"},
                                         std::pair{3, "T:联系信息至少要填写一项"}}) {
        harness.languageMode = mode;
        RecordingControlView dialog;
        NamedAccountFormView view(dialog, RegistrationForm::texts().fields);
        RegistrationForm(harness.context).applyTexts(view);
        // sLabel9 holds the registration hint; English expects need to fill in 1, and mode 3 the
        // simplified hint with the T: prefix.
        EXPECT_EQ(dialog.texts.value(QStringLiteral("sLabel9")), QString::fromUtf8(expected)) << mode;
    }
}

} // namespace
} // namespace qovane
