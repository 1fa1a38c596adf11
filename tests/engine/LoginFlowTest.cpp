/*
 * Runs LoginFlow end to end against a ServiceProcess filled with demo data and started once for
 * the suite. It checks outcomes, session fields, window texts and messages. SignIn gathers one
 * flow's collaborators: recording login and main windows, emulated settings and secrets, recording
 * update actions, balloons, and a version reminder on a virtual scheduler. OwnServiceTest starts
 * its own service per test so that admin "set" changes never reach the shared one. The last test
 * calls the NetworkCheckHosts helpers directly.
 */
#include "tests/support/QtPrinters.h"

#include "tests/support/FakeConverters.h"

#include "adapters/emulated/EmulatedSecretProtector.h"
#include "adapters/emulated/EmulatedSettingsStore.h"
#include "core/config/AppConfig.h"
#include "core/i18n/Localizer.h"
#include "core/ports/TraditionalConverter.h"
#include "core/settings/SettingsAccessor.h"
#include "core/settings/SettingsNames.h"
#include "core/view/ShellView.h"
#include "engine/common/ServiceClient.h"
#include "engine/common/SessionState.h"
#include "engine/signin/LoginFlow.h"
#include "engine/signin/LoginPreferences.h"
#include "engine/signin/LoginWindowActions.h"
#include "engine/signin/NetworkCheckHosts.h"
#include "engine/signin/VersionReminder.h"
#include "tests/doubles/RecordingUrlOpener.h"
#include "tests/doubles/VirtualScheduler.h"
#include "tests/support/RecordingControlView.h"
#include "tests/support/ServiceProcess.h"
#include "ui/signin/NamedLoginView.h"

#include <gtest/gtest.h>

#include <memory>

namespace qovane {
namespace {

using testing::RecordingControlView;
using testing::ServiceProcess;
using namespace settings_names;

using testing::MarkingConverter;

// Counts update prompts and answers each one with the configured answer. It records how the
// sign-in window was closed.
class RecordingActions : public LoginWindowActions {
public:
    void relabel(int) override {}
    UpdatePromptAnswer askForUpdate() override {
        ++prompts;
        return answer;
    }
    // Each call overwrites closed, so tests see only the last close.
    void closeSignIn(bool signedIn) override { closed = signedIn ? 1 : 0; }

    UpdatePromptAnswer answer = UpdatePromptAnswer::Later;
    int prompts = 0;
    int closed = -1; // -1 still open, 0 abandoned, 1 signed in
};

// Records each balloon as "title: text". Every other shell call does nothing.
class Balloons : public ShellView {
public:
    void showBalloon(const QString& title, const QString& text, int) override { shown.append(title + ": " + text); }
    void setTrayVisible(bool) override {}
    void setTrayHint(const QString&) override {}
    void hideToTray() override {}
    void restoreFromTray() override {}
    void setApplicationTitle(const QString&) override {}
    void showInformation(const QString&, const QString&) override {}
    void navigate(const QString&, const QString&) override {}
    QStringList shown;
};

// One sign-in against a service: the windows, the settings and everything the flow touches.
class SignIn {
public:
    // Points each configured endpoint at the matching port of the given service. Tests may change
    // a port afterwards, for example to 1 to make an endpoint go unanswered.
    explicit SignIn(const ServiceProcess& service) {
        config.check.port = service.port(QStringLiteral("check"));
        config.system.port = service.port(QStringLiteral("system"));
        config.account.port = service.port(QStringLiteral("account"));
        config.page.port = service.port(QStringLiteral("page"));
    }

    // Blocks on the coroutine until the sign-in finishes. The flow is destroyed when this returns.
    LoginOutcome run(const QString& user, const QString& password) {
        const std::unique_ptr<LoginFlow> flow = makeFlow(user, password);
        return QCoro::waitFor(flow->signIn());
    }

    // Types the credentials into the login window before the flow exists. The flow is returned so
    // that cancellation tests control its lifetime. The callback stores the line list text and
    // counts how often it arrived.
    std::unique_ptr<LoginFlow> makeFlow(const QString& user, const QString& password) {
        loginWindow.setText(QStringLiteral("edt_user"), user);
        loginWindow.setText(QStringLiteral("edt_pass"), password);
        return std::make_unique<LoginFlow>(LoginContext{state.account, state.service, config, client, localizer,
                                                        settings, secrets, loginView, signedInView, actions, reminder,
                                                        [this](const QString& text) {
                                                            lineList = text;
                                                            ++lineListsLoaded;
                                                        }});
    }

    SessionState state;
    AppConfig config;
    const ServiceClient client{"GBK"};
    MarkingConverter converter;
    // Later changes to state.languageMode still reach the texts, as the language test relies on.
    Localizer localizer{state.languageMode, converter};
    EmulatedSettingsStore settings;
    EmulatedSecretProtector secrets;
    RecordingUrlOpener urls;
    RecordingControlView loginWindow;
    RecordingControlView mainWindow;
    NamedLoginView loginView{loginWindow, urls, localizer};
    NamedSignedInView signedInView{mainWindow, urls, localizer};
    RecordingActions actions;
    VirtualScheduler scheduler;
    Balloons balloons;
    // Runs on the virtual scheduler, so its reminders fire only when a test advances time.
    VersionReminder reminder{state.service, scheduler, balloons, localizer};
    QString lineList;
    int lineListsLoaded = 0;
};

class LoginFlowTest : public ::testing::Test {
protected:
    // The service is started once for all tests in the suite, after being filled with demo data.
    // The result is stored so that SetUp can fail each test with the service's error text.
    static void SetUpTestSuite() {
        service = std::make_unique<ServiceProcess>();
        service->admin({QStringLiteral("--init-demo")});
        started = service->start();
    }
    static void TearDownTestSuite() { service.reset(); }
    void SetUp() override { ASSERT_TRUE(started) << service->errorText().toStdString(); }

    static inline std::unique_ptr<ServiceProcess> service;
    static inline bool started = false;
};

TEST_F(LoginFlowTest, SuccessFillsTheSessionAndTheStatusStrip) {
    SignIn signIn(*service);
    // The name is typed with surrounding spaces and is expected back trimmed in the session. The
    // password is kept exactly as typed.
    ASSERT_EQ(signIn.run(QStringLiteral(" demo "), QStringLiteral("demo123")), LoginOutcome::SignedIn);

    const SessionState& state = signIn.state;
    const QString system = service->hostPort(QStringLiteral("system"));
    EXPECT_TRUE(state.account.signedIn);
    EXPECT_EQ(state.account.userName, QStringLiteral("demo"));
    EXPECT_EQ(state.account.password, QStringLiteral("demo123"));
    EXPECT_EQ(state.service.mainHost, system);
    EXPECT_EQ(state.service.fallbackHost, system);
    EXPECT_EQ(state.service.publicIp, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(state.service.latestVersion, QStringLiteral("6.10.3.2"));
    EXPECT_EQ(state.service.statusReportIntervalMs, QStringLiteral("60000"));
    EXPECT_EQ(state.account.viewToken, QStringLiteral("68108785"));
    EXPECT_EQ(state.service.registerUrl, "http://" + system + "/sysadmin/useradmin/user_self_new_saveqv61032.php");
    EXPECT_EQ(state.service.topUpUrl, "http://" + system + "/sysadmin/useradmin/reckon_new_saveqv61032.php");
    EXPECT_EQ(state.service.changePasswordUrl, "http://" + system + "/sysadmin/useradmin/mypass_saveqv61032.php");
    EXPECT_TRUE(state.account.infoText.startsWith(QStringLiteral("有效期至")));

    // The user label joins the name, two spaces and the account info text.
    EXPECT_EQ(signIn.mainWindow.text(QStringLiteral("userlabel")),
              QStringLiteral("用户名：demo  ") + state.account.infoText);
    EXPECT_EQ(signIn.mainWindow.text(QStringLiteral("statuslabel")), QStringLiteral("未连接"));
    EXPECT_EQ(signIn.mainWindow.text(QStringLiteral("localiplabel")), QStringLiteral("本地IP为：127.0.0.1"));
    EXPECT_EQ(signIn.mainWindow.currentIndex(QStringLiteral("routetype")), 0);
    EXPECT_TRUE(signIn.lineList.contains(QStringLiteral("[香港]")));
    EXPECT_EQ(signIn.actions.closed, 1);
    EXPECT_TRUE(signIn.loginWindow.messages.isEmpty());
}

TEST_F(LoginFlowTest, StatusStripFollowsTheLanguage) {
    SignIn english(*service);
    // Mode 2 gives English labels. Mode 3 passes text through the marking converter, which
    // prefixes "T:".
    english.state.languageMode = 2;
    ASSERT_EQ(english.run(QStringLiteral("demo"), QStringLiteral("demo123")), LoginOutcome::SignedIn);
    EXPECT_TRUE(
        english.mainWindow.text(QStringLiteral("userlabel")).startsWith(QStringLiteral("UserName：demo  Valid")));
    EXPECT_EQ(english.mainWindow.text(QStringLiteral("statuslabel")), QStringLiteral("Disconnected"));
    EXPECT_EQ(english.mainWindow.text(QStringLiteral("localiplabel")), QStringLiteral("Local IP：127.0.0.1"));

    SignIn traditional(*service);
    traditional.state.languageMode = 3;
    ASSERT_EQ(traditional.run(QStringLiteral("demo"), QStringLiteral("demo123")), LoginOutcome::SignedIn);
    EXPECT_EQ(traditional.mainWindow.text(QStringLiteral("statuslabel")), QStringLiteral("T:未连接"));
}

TEST_F(LoginFlowTest, RefusalsShowTheirMessageTwiceAndKeepTheWindow) {
    struct Case {
        const char* user;
        const char* password;
        const char* message;
    };
    const Case cases[] = {
        {"demo", "wrong", "用户名或密码错误"},
        {"expired", "expired123", "此帐户已过期，请及时充值后才能使用此功能"},
        {"trial", "trial123", "此帐户免费测试时间已经用完，请注册正式帐户"},
    };
    // Each case uses a fresh SignIn. A refusal records exactly one Notice, shows the same text in
    // Label3, moves focus to the user field and keeps the window open with the login button
    // enabled.
    for (const Case& c : cases) {
        SignIn signIn(*service);
        EXPECT_EQ(signIn.run(QString::fromUtf8(c.user), QString::fromUtf8(c.password)), LoginOutcome::Refused);
        ASSERT_EQ(signIn.loginWindow.messages.size(), 1) << c.user;
        EXPECT_EQ(signIn.loginWindow.messages.first().kind, MessageKind::Notice);
        EXPECT_EQ(signIn.loginWindow.lastMessage(), QString::fromUtf8(c.message));
        EXPECT_EQ(signIn.loginWindow.text(QStringLiteral("Label3")), QString::fromUtf8(c.message));
        EXPECT_EQ(signIn.loginWindow.focused, QStringLiteral("edt_user"));
        EXPECT_EQ(signIn.actions.closed, -1);
        EXPECT_FALSE(signIn.state.account.signedIn);
        EXPECT_TRUE(signIn.loginWindow.isEnabled(QStringLiteral("btn_login")));
    }
}

TEST_F(LoginFlowTest, EmptyFieldsAreRefusedBeforeAnythingIsSent) {
    struct Case {
        const char* user;
        const char* password;
        const char* message;
        const char* focus;
    };
    const Case cases[] = {
        {"", "demo123", "账号不能为空", "edt_user"},
        {"demo", "", "密码必须输入", "edt_pass"},
    };
    // An empty field gives a Warning and focuses that field. The main host staying empty shows
    // that no request reached the service.
    for (const Case& c : cases) {
        SignIn signIn(*service);
        EXPECT_EQ(signIn.run(QString::fromUtf8(c.user), QString::fromUtf8(c.password)), LoginOutcome::MissingInput);
        ASSERT_EQ(signIn.loginWindow.messages.size(), 1);
        EXPECT_EQ(signIn.loginWindow.messages.first().kind, MessageKind::Warning);
        EXPECT_EQ(signIn.loginWindow.lastMessage(), QString::fromUtf8(c.message));
        EXPECT_EQ(signIn.loginWindow.focused, QLatin1String(c.focus));
        EXPECT_TRUE(signIn.state.service.mainHost.isEmpty()) << "a request was sent";
    }
}

TEST_F(LoginFlowTest, BlankNameIsNotEmptyAndIsSentAsEmpty) {
    SignIn signIn(*service);
    // Spaces pass the empty check, so the service answers and refuses. The result is Refused
    // rather than MissingInput.
    EXPECT_EQ(signIn.run(QStringLiteral("   "), QStringLiteral("demo123")), LoginOutcome::Refused);
    EXPECT_EQ(signIn.loginWindow.lastMessage(), QStringLiteral("用户名或密码错误"));
}

TEST_F(LoginFlowTest, SystemEndpointStandsInWhenTheCheckEndpointIsDown) {
    SignIn signIn(*service);
    // Nothing answers on port 1, so the system endpoint answers instead and supplies both hosts.
    signIn.config.check.port = 1;
    ASSERT_EQ(signIn.run(QStringLiteral("demo"), QStringLiteral("demo123")), LoginOutcome::SignedIn);
    EXPECT_EQ(signIn.state.service.mainHost, service->hostPort(QStringLiteral("system")));
    EXPECT_EQ(signIn.state.service.fallbackHost, service->hostPort(QStringLiteral("system")));
}

TEST_F(LoginFlowTest, NoEndpointAnsweringEndsWithThePoorNetworkNotice) {
    SignIn signIn(*service);
    signIn.config.check.port = 1;
    signIn.config.system.port = 1;
    // With both endpoints unanswered, the outcome is NoAnswer. The default value true means a
    // missing visibility entry for Label3 also fails.
    EXPECT_EQ(signIn.run(QStringLiteral("demo"), QStringLiteral("demo123")), LoginOutcome::NoAnswer);
    EXPECT_EQ(signIn.loginWindow.lastMessage(), QStringLiteral("服务器繁忙或此时网络质量差，请重新尝试连接或稍后再试"));
    EXPECT_EQ(signIn.loginWindow.messages.first().kind, MessageKind::Notice);
    EXPECT_FALSE(signIn.loginWindow.visibility.value(QStringLiteral("Label3"), true));
}

// A sign-in stopped while it waits for the service ends quietly: a newer sign-in takes over
// alone, and one whose flow is gone changes nothing at all.
TEST_F(LoginFlowTest, NewerSignInCancelsTheWaitingOne) {
    SignIn signIn(*service);
    const std::unique_ptr<LoginFlow> flow = signIn.makeFlow(QStringLiteral("demo"), QStringLiteral("demo123"));
    // The first sign-in is started and left waiting. The second, on the same flow, must cancel it.
    // The line list is loaded once and the window is closed once.
    QCoro::Task<LoginOutcome> first = flow->signIn();
    EXPECT_EQ(QCoro::waitFor(flow->signIn()), LoginOutcome::SignedIn);
    EXPECT_EQ(QCoro::waitFor(first), LoginOutcome::Cancelled);
    EXPECT_EQ(signIn.lineListsLoaded, 1);
    EXPECT_EQ(signIn.actions.closed, 1);
}

TEST_F(LoginFlowTest, SignInWhoseFlowIsGoneChangesNothing) {
    SignIn signIn(*service);
    std::unique_ptr<LoginFlow> flow = signIn.makeFlow(QStringLiteral("demo"), QStringLiteral("demo123"));
    QCoro::Task<LoginOutcome> pending = flow->signIn();
    // The flow is destroyed while its sign-in waits. Every recorded side effect must stay
    // untouched, down to the Software settings key.
    flow.reset();
    EXPECT_EQ(QCoro::waitFor(pending), LoginOutcome::Cancelled);
    EXPECT_FALSE(signIn.state.account.signedIn);
    EXPECT_TRUE(signIn.state.service.mainHost.isEmpty());
    EXPECT_TRUE(signIn.mainWindow.texts.isEmpty());
    EXPECT_TRUE(signIn.loginWindow.messages.isEmpty());
    EXPECT_EQ(signIn.lineListsLoaded, 0);
    EXPECT_EQ(signIn.actions.closed, -1);
    EXPECT_FALSE(signIn.settings.keyExists(kUserScope, QStringLiteral("Software")));
}

// A service whose settings a test changes; the suite's shared one stays as the demo made it.
class OwnServiceTest : public ::testing::Test {
protected:
    // Each test begins from fresh demo data. Calls to set must come before start.
    void SetUp() override { service.admin({QStringLiteral("--init-demo")}); }
    void set(const char* key, const QString& value) {
        service.admin({QStringLiteral("set"), QString::fromLatin1(key), value});
    }
    void start() { ASSERT_TRUE(service.start()) << service.errorText().toStdString(); }
    ServiceProcess service;
};

TEST_F(OwnServiceTest, AccountCheckRetriesOnTheFallbackHostAndKeepsIt) {
    set("main", QStringLiteral("127.0.0.1:1"));
    start();
    SignIn signIn(service);
    ASSERT_EQ(signIn.run(QStringLiteral("demo"), QStringLiteral("demo123")), LoginOutcome::SignedIn);
    EXPECT_EQ(signIn.state.service.mainHost, service.hostPort(QStringLiteral("system")));
    EXPECT_TRUE(signIn.lineList.contains(QStringLiteral("[香港]")));
}

// With update mode 3, the download opens without a prompt. The window closes as abandoned, no
// sign-in happens, and the reminder keeps running.
TEST_F(OwnServiceTest, ForcedUpdateClosesTheSignInAndOpensTheDownload) {
    set("version", QStringLiteral("6.11.3.2"));
    set("update-mode", QStringLiteral("3"));
    set("download-url", QStringLiteral("http://downloads.example/qovane.exe"));
    start();
    SignIn signIn(service);
    EXPECT_EQ(signIn.run(QStringLiteral("demo"), QStringLiteral("demo123")), LoginOutcome::EndedByUpdate);
    EXPECT_EQ(signIn.actions.closed, 0);
    EXPECT_EQ(signIn.actions.prompts, 0);
    EXPECT_EQ(signIn.urls.opened, QStringList{QStringLiteral("http://downloads.example/qovane.exe")});
    EXPECT_FALSE(signIn.state.account.signedIn);
    EXPECT_TRUE(signIn.reminder.isRunning());
}

TEST_F(OwnServiceTest, OptionalUpdateDownloadEndsTheSignIn) {
    set("version", QStringLiteral("6.11.3.2"));
    set("download-url", QStringLiteral("https://downloads.example/qovane.exe"));
    start();
    SignIn signIn(service);
    // Choosing Download at the single prompt ends the sign-in and records that choice in the
    // session.
    signIn.actions.answer = UpdatePromptAnswer::Download;
    EXPECT_EQ(signIn.run(QStringLiteral("demo"), QStringLiteral("demo123")), LoginOutcome::EndedByUpdate);
    EXPECT_EQ(signIn.actions.prompts, 1);
    EXPECT_EQ(signIn.actions.closed, 0);
    EXPECT_TRUE(signIn.state.service.downloadChosen);
    EXPECT_EQ(signIn.urls.opened.size(), 1);
}

TEST_F(OwnServiceTest, OptionalUpdateLaterSignsInAndRemindsTwice) {
    set("version", QStringLiteral("6.11.3.2"));
    start();
    SignIn signIn(service);
    EXPECT_EQ(signIn.run(QStringLiteral("demo"), QStringLiteral("demo123")), LoginOutcome::SignedIn);
    EXPECT_EQ(signIn.actions.prompts, 1);
    EXPECT_TRUE(signIn.urls.opened.isEmpty());
    EXPECT_EQ(signIn.loginWindow.textHistory.contains(
                  {QStringLiteral("Label3"), QStringLiteral("已经新版本，旧版本可能无法使用，建议您下载最新版本")}),
              true);
    // Sixty thousand milliseconds of virtual time produce two balloons, after which the reminder
    // stops.
    signIn.scheduler.advance(60000);
    EXPECT_EQ(signIn.balloons.shown.size(), 2);
    EXPECT_EQ(signIn.balloons.shown.value(0), QStringLiteral("更新提示: 已经有更新版本，强烈建议您下载最新版本"));
    EXPECT_FALSE(signIn.reminder.isRunning());
}

TEST_F(OwnServiceTest, OtherAnnouncedVersionsPromptNothing) {
    // Neither the demo's own announced version nor a higher one than the tests above makes the
    // flow prompt or start the reminder.
    for (const char* version : {"6.10.3.2", "6.12.0.0"}) {
        ServiceProcess own;
        own.admin({QStringLiteral("--init-demo")});
        own.admin({QStringLiteral("set"), QStringLiteral("version"), QString::fromLatin1(version)});
        ASSERT_TRUE(own.start());
        SignIn signIn(own);
        EXPECT_EQ(signIn.run(QStringLiteral("demo"), QStringLiteral("demo123")), LoginOutcome::SignedIn) << version;
        EXPECT_EQ(signIn.actions.prompts, 0) << version;
        EXPECT_FALSE(signIn.reminder.isRunning()) << version;
    }
}

// The account check carries the password: once the network check has answered over https, the
// hosts it hands out are asked over https too, whichever endpoint answered.
TEST(NetworkCheckHosts, HostsKeepTheSchemeOfTheEndpointThatAnswered) {
    const QString other = QStringLiteral("203.0.113.5:8005");
    struct Case {
        const char* scheme;
        bool checkAnswered;
        const char* mainHost;
        const char* fallbackHost;
        const char* accountCheckUrl;
    };
    const Case cases[] = {
        {"https", true, "https://203.0.113.5:8005", "https://198.51.100.7:8002",
         "https://203.0.113.5:8005/sysadmin/useradmin/usercheckqv61032.php"},
        {"https", false, "https://198.51.100.7:8002", "https://203.0.113.5:8005",
         "https://198.51.100.7:8002/sysadmin/useradmin/usercheckqv61032.php"},
        {"http", true, "203.0.113.5:8005", "198.51.100.7:8002",
         "http://203.0.113.5:8005/sysadmin/useradmin/usercheckqv61032.php"},
        {"http", false, "198.51.100.7:8002", "203.0.113.5:8005",
         "http://198.51.100.7:8002/sysadmin/useradmin/usercheckqv61032.php"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scheme) + (c.checkAnswered ? " check" : " system"));
        const QString scheme = QString::fromLatin1(c.scheme);
        const Endpoint check{scheme, QStringLiteral("198.51.100.6"), 8001};
        const Endpoint system{scheme, QStringLiteral("198.51.100.7"), 8002};
        const NetworkCheckHosts hosts =
            c.checkAnswered ? hostsAnsweredByCheck(check, system, other) : hostsAnsweredBySystem(system, other);
        EXPECT_EQ(hosts.mainHost, QString::fromLatin1(c.mainHost));
        EXPECT_EQ(hosts.fallbackHost, QString::fromLatin1(c.fallbackHost));
        EXPECT_EQ(serviceScriptUrl(ServiceRequest::AccountCheck, hosts.mainHost, 0),
                  QString::fromLatin1(c.accountCheckUrl));
    }
}

} // namespace
} // namespace qovane
