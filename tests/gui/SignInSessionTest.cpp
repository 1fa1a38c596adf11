/*
 * Drives the login window end to end against real service processes: it types, clicks and picks
 * languages, then checks the session state, the main window's labels, the recorded message boxes,
 * the stored settings and the opened URLs. A ClientRun wires one program start to settings, a
 * keyring, a URL opener and a machine identity owned by the fixture. startClient replaces that
 * run, so a later run sees what an earlier one stored. The suite shares one demo service; tests
 * that need other service settings start their own with ownService, and HeldAnswerService delays
 * one answer so a test can act during the sign-in. Message boxes never block, because SetUp
 * installs an answerer that records each box and returns true.
 */
#include "app/gui/SignInSession.h"

#include "adapters/emulated/EmulatedSecretProtector.h"
#include "adapters/emulated/EmulatedSettingsStore.h"
#include "adapters/linux/LinuxMachineIdentity.h"
#include "adapters/linux/OpenCcConverter.h"
#include "core/config/AppConfig.h"
#include "core/i18n/Localizer.h"
#include "core/settings/SettingsNames.h"
#include "engine/common/ServiceClient.h"
#include "engine/common/SessionState.h"
#include "engine/signin/AccountFormContext.h"
#include "engine/signin/VersionReminder.h"
#include "tests/doubles/RecordingUrlOpener.h"
#include "tests/doubles/VirtualScheduler.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ServiceProcess.h"
#include "tests/support/WaitUntil.h"
#include "ui/main/MainWindow.h"
#include "ui/main/MainWindowShell.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QStringEncoder>
#include <QTest>
#include <QTimer>

#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace qovane {
namespace {

using testing::ServiceProcess;
using namespace settings_names;

// One converter for the whole test binary, built on first use; ClientRun and its Localizer take it
// by reference, so it has to outlive every run.
const TraditionalConverter& converter() {
    static const OpenCcConverter instance;
    return instance;
}

// One recorded message box: the kind and text handed to the answerer.
struct Message {
    MessageKind kind;
    QString text;
};

// Presses a button of the update prompt once its own event loop runs, the way a user answers it.
class UpdatePromptAnswerer : public QObject {
public:
    // A filter on the whole application sees the prompt's Show event wherever the prompt is
    // created.
    explicit UpdatePromptAnswerer(const char* button) : button_(QString::fromLatin1(button)) {
        qApp->installEventFilter(this);
    }
    // Removing the filter in the destructor keeps one case's answerer from clicking prompts in the
    // next case.
    ~UpdatePromptAnswerer() override { qApp->removeEventFilter(this); }

    // Counts Show events of the prompt; the forced-update test expects 0 and the optional-update
    // cases expect 1.
    int shown = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("TForm6")) {
            ++shown;
            auto* prompt = static_cast<QWidget*>(watched);
            // The click is queued, not done inside the filter, so it runs after showing has
            // finished; using prompt as the context object drops the call if the prompt is
            // destroyed first.
            QTimer::singleShot(0, prompt, [prompt, name = button_] {
                // An unknown button name is ignored and the prompt stays open.
                if (auto* button = prompt->findChild<QAbstractButton*>(name))
                    QTest::mouseClick(button, Qt::LeftButton);
            });
        }
        // Returning false lets the Show event reach the prompt unchanged.
        return false;
    }

private:
    QString button_;
};

// A service that names itself as the main host and signs anyone in, but holds the answer to one
// script until the test releases it, so a test can act while the sign-in waits for that answer.
class HeldAnswerService {
public:
    explicit HeldAnswerService(std::string heldScript) : heldScript_(std::move(heldScript)) {
        // GET and POST on any path go to answer, so this one server serves every script the client
        // asks for.
        server_.Get(
            ".*", [this](const httplib::Request& request, httplib::Response& response) { answer(request, response); });
        server_.Post(
            ".*", [this](const httplib::Request& request, httplib::Response& response) { answer(request, response); });
        // The port is fixed before the listening thread starts, so endpoint() is correct right
        // after construction.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // Spins until the server accepts requests, so a client started right after construction is
        // not refused.
        while (!server_.is_running())
            std::this_thread::yield();
    }
    ~HeldAnswerService() {
        // Releasing first ends any held request; otherwise stop and join would wait out the rest
        // of its hold.
        release();
        server_.stop();
        thread_.join();
    }

    Endpoint endpoint() const { return {QStringLiteral("http"), QStringLiteral("127.0.0.1"), port_}; }
    bool holding() const { return holding_; }
    void release() { released_ = true; }
    bool lineListAsked() const { return lineListAsked_; }

private:
    void answer(const httplib::Request& request, httplib::Response& response) {
        // A path containing the held script blocks until release() is called or 200 waits of 10 ms
        // pass, about two seconds; holding_ tells the test that the wait has begun.
        if (request.path.find(heldScript_) != std::string::npos) {
            holding_ = true;
            for (int i = 0; i < 200 && !released_; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        QString body = QStringLiteral("[香港]");
        // netcheck answers with this server's own address and port, so later requests also come
        // here; usercheck gets a validity line; any other path counts as the line list request.
        if (request.path.find("netcheck") != std::string::npos)
            body = QStringLiteral("127.0.0.1-127.0.0.1|6.10.3.2-0-0-60000|127.0.0.1:%1|").arg(port_);
        else if (request.path.find("usercheck") != std::string::npos)
            body = QStringLiteral("有效期至 2099-01-01");
        else
            lineListAsked_ = true;
        // The body is sent GBK-encoded, the encoding ClientRun gives its ServiceClient.
        const QByteArray gbk = QStringEncoder("GBK").encode(body);
        response.set_content(std::string(gbk.constData(), std::size_t(gbk.size())), "text/plain; charset=GBK");
    }

    std::string heldScript_;
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    // These flags are atomic because the server thread writes them and the test thread reads them.
    std::atomic<bool> holding_{false};
    std::atomic<bool> released_{false};
    std::atomic<bool> lineListAsked_{false};
};

// One start of the windowed client up to the end of its sign-in. The settings, the keyring and
// the browser outlive it, as they outlive the program.
struct ClientRun {
    // Members are built in declaration order, so everything that accountForms and session take is
    // built first; the last argument stores the line list text in lineList.
    ClientRun(const AppConfig& config, SettingsStore& settings, SecretProtector& secrets, UrlOpener& urls,
              const MachineIdentity& machine)
        : accountForms{state.service, state.dial, config, client, localizer, machine},
          session({state.languageMode, state.account, state.service, config, client, localizer, converter(), settings,
                   secrets, urls, &mainWindow, mainView, reminder, accountForms, [this](const QString& text) {
                       lineList = text;
                   }}) {}

    SessionState state;
    Localizer localizer{state.languageMode, converter()};
    const ServiceClient client{"GBK"};
    MainWindow mainWindow;
    WidgetControlView mainView{&mainWindow};
    MainWindowShell shell{mainWindow};
    VirtualScheduler scheduler;
    VersionReminder reminder{state.service, scheduler, shell, localizer};
    AccountFormContext accountForms;
    QString lineList;
    // Declared last so that it is destroyed first, before the objects it refers to.
    SignInSession session;
};

class SignInSessionTest : public ::testing::Test {
protected:
    // One demo service for the whole suite, set up with --init-demo before it starts; the start
    // result is kept so that each test fails with the error text.
    static void SetUpTestSuite() {
        demo = std::make_unique<ServiceProcess>();
        demo->admin({QStringLiteral("--init-demo")});
        demoStarted = demo->start();
    }
    static void TearDownTestSuite() { demo.reset(); }

    void SetUp() override {
        ASSERT_TRUE(demoStarted) << demo->errorText().toStdString();
        useService(*demo);
        // Windows take their caption from the application title, which a language switch changes.
        QGuiApplication::setApplicationDisplayName(QStringLiteral("Qovane v6.10.3.2"));
        // Each box is recorded and answered true at once, so no modal box blocks a test; the
        // second argument is ignored.
        WidgetControlView::setMessageAnswerer([this](MessageKind kind, bool, const QString& text) {
            messages.push_back({kind, text});
            return true;
        });
    }
    // Clearing the answerer keeps the captured this from being called after the fixture is gone.
    void TearDown() override { WidgetControlView::setMessageAnswerer({}); }

    // Only the ports are replaced; the rest of each endpoint in config stays as it was.
    void useService(const ServiceProcess& service) {
        config.check.port = service.port(QStringLiteral("check"));
        config.system.port = service.port(QStringLiteral("system"));
        config.account.port = service.port(QStringLiteral("account"));
        config.page.port = service.port(QStringLiteral("page"));
    }

    // A service of its own for settings the shared demo service must keep.
    ServiceProcess& ownService(const std::vector<std::pair<const char*, const char*>>& settings) {
        // Any earlier own service is replaced; settings are applied with admin set before start,
        // so the service starts with them.
        own = std::make_unique<ServiceProcess>();
        own->admin({QStringLiteral("--init-demo")});
        for (const auto& [key, value] : settings)
            own->admin({QStringLiteral("set"), QString::fromLatin1(key), QString::fromUtf8(value)});
        // EXPECT, not ASSERT, because gtest's ASSERT macros need a function that returns void;
        // after a failed start the test still runs and fails at its checks.
        EXPECT_TRUE(own->start()) << own->errorText().toStdString();
        useService(*own);
        return *own;
    }

    // Replaces any earlier run, as a new start of the program would.
    ClientRun& startClient() {
        // The old run is destroyed before the new one is built, so two login windows never exist
        // at once; earlier boxes are dropped.
        run.reset();
        messages.clear();
        run = std::make_unique<ClientRun>(config, settings, secrets, urls, machine);
        // The window must be active for key clicks and focus checks to land in it.
        window().show();
        window().activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window()));
        return *run;
    }

    LoginWindow& window() { return run->session.window(); }

    template <typename Widget = QWidget> Widget* control(const char* name) {
        auto* widget = window().findChild<Widget*>(QString::fromLatin1(name));
        // A missing control is reported by name, and null is still returned to the caller.
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    QString mainText(const char* name) { return run->mainView.text(QString::fromLatin1(name)); }

    void type(const QString& user, const QString& password) {
        QTest::keyClicks(control("edt_user"), user);
        QTest::keyClicks(control("edt_pass"), password);
    }

    // A check box reacts only to clicks on its box and caption, not on the rest of its cell.
    void tick(const char* name) {
        auto* box = control<QAbstractButton>(name);
        // The point half the box's height in from the left and top lies on the box, whereas the
        // default centre of a wide cell may not.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->height() / 2, box->height() / 2));
        EXPECT_TRUE(box->isChecked()) << name;
    }

    // The sign-in runs on while the event loop does: it has ended once the window is closed or
    // usable again.
    void waitForSignIn() {
        // A sign-in still under way keeps the login button disabled.
        EXPECT_TRUE(testing::waitUntil([this] { return !window().isVisible() || control("btn_login")->isEnabled(); }));
    }

    void clickLogin() {
        QTest::mouseClick(control("btn_login"), Qt::LeftButton);
        waitForSignIn();
    }

    // Picks the entry from the opened list, as the mouse does.
    void chooseLanguage(int index) {
        auto* lang = control<QComboBox>("lang");
        // Opening the popup lays out its list, so visualRect gives the entry's position; clicking
        // the viewport selects the entry the way a user does, not through setCurrentIndex.
        lang->showPopup();
        QAbstractItemView* list = lang->view();
        const QPoint entry = list->visualRect(list->model()->index(index, 0)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, entry);
    }

    QString focusedControl() {
        QWidget* focused = window().focusWidget();
        // Empty when no widget in the window has focus.
        return focused ? focused->objectName() : QString();
    }

    std::optional<SettingsValue> storedUserValue(QLatin1String name) const {
        // nullopt when no such value is stored for the user.
        return settings.readValue(kUserScope, kUserKeyPath, name);
    }

    // Static so that SetUpTestSuite and every test share the one service.
    static inline std::unique_ptr<ServiceProcess> demo;
    static inline bool demoStarted = false;

    AppConfig config;
    EmulatedSettingsStore settings;
    EmulatedSecretProtector secrets;
    RecordingUrlOpener urls;
    LinuxMachineIdentity machine;
    std::unique_ptr<ServiceProcess> own;
    // Declared after everything ClientRun refers to, so it is destroyed before them.
    std::unique_ptr<ClientRun> run;
    std::vector<Message> messages;
};

TEST_F(SignInSessionTest, SignInFillsTheSessionAndTheMainWindowAndAcceptsTheWindow) {
    // Both ways to submit, the login button and Return in the password field, must give the same
    // accepted sign-in; each gets a fresh run.
    for (bool byEnter : {false, true}) {
        ClientRun& client = startClient();
        type(QStringLiteral("demo"), QStringLiteral("demo123"));
        if (byEnter) {
            QTest::keyClick(control("edt_pass"), Qt::Key_Return);
            waitForSignIn();
        } else {
            clickLogin();
        }

        EXPECT_TRUE(client.state.account.signedIn) << byEnter;
        EXPECT_EQ(client.state.account.userName, QStringLiteral("demo"));
        // With both endpoints up, the main host is still the system endpoint's host and port.
        EXPECT_EQ(client.state.service.mainHost, demo->hostPort(QStringLiteral("system")));
        EXPECT_TRUE(mainText("userlabel").startsWith(QStringLiteral("用户名：demo  有效期至")))
            << mainText("userlabel").toStdString();
        EXPECT_EQ(mainText("statuslabel"), QStringLiteral("未连接"));
        EXPECT_EQ(mainText("localiplabel"), QStringLiteral("本地IP为：127.0.0.1"));
        EXPECT_TRUE(client.lineList.contains(QStringLiteral("[香港]")));
        EXPECT_FALSE(window().isVisible());
        EXPECT_EQ(window().result(), QDialog::Accepted);
        EXPECT_EQ(window().noticeBoard(), nullptr);
        // A successful sign-in shows no message box.
        EXPECT_TRUE(messages.empty());
    }
}

TEST_F(SignInSessionTest, RefusalIsShownTwiceAndTheWindowWaitsForAnotherTry) {
    const struct {
        const char* user;
        const char* password;
        const char* message;
    } cases[] = {
        {"demo", "wrong", "用户名或密码错误"},
        {"expired", "expired123", "此帐户已过期，请及时充值后才能使用此功能"},
        {"trial", "trial123", "此帐户免费测试时间已经用完，请注册正式帐户"},
    };
    for (const auto& c : cases) {
        ClientRun& client = startClient();
        type(QString::fromUtf8(c.user), QString::fromUtf8(c.password));
        clickLogin();

        // One box per refusal; Label3 keeps the same text, which is the second showing in the
        // test's name.
        ASSERT_EQ(messages.size(), 1u) << c.user;
        EXPECT_EQ(messages[0].kind, MessageKind::Notice);
        EXPECT_EQ(messages[0].text, QString::fromUtf8(c.message));
        EXPECT_EQ(client.session.view().text(QStringLiteral("Label3")), QString::fromUtf8(c.message));
        EXPECT_TRUE(window().isVisible()) << c.user;
        EXPECT_FALSE(client.state.account.signedIn);
        EXPECT_TRUE(control("btn_login")->isEnabled());
        EXPECT_TRUE(control("edt_user")->isEnabled());
        // Focus goes back to the user field, ready for the next try.
        EXPECT_EQ(focusedControl(), QStringLiteral("edt_user")) << c.user;
    }
}

TEST_F(SignInSessionTest, EmptyFieldIsWarnedAboutAndFocused) {
    const struct {
        const char* user;
        const char* password;
        const char* message;
        const char* focus;
    } cases[] = {
        {"", "demo123", "账号不能为空", "edt_user"},
        {"demo", "", "密码必须输入", "edt_pass"},
    };
    for (const auto& c : cases) {
        ClientRun& client = startClient();
        type(QString::fromUtf8(c.user), QString::fromUtf8(c.password));
        // Away from both fields, so only the warning can bring the focus back.
        control("chkpass")->setFocus();
        clickLogin();

        ASSERT_EQ(messages.size(), 1u) << c.focus;
        EXPECT_EQ(messages[0].kind, MessageKind::Warning);
        EXPECT_EQ(messages[0].text, QString::fromUtf8(c.message));
        EXPECT_TRUE(window().isVisible());
        // An empty main host shows that the empty field stopped the sign-in before any request.
        EXPECT_TRUE(client.state.service.mainHost.isEmpty()) << "a request was sent";
        EXPECT_EQ(focusedControl(), QLatin1String(c.focus));
    }
}

TEST_F(SignInSessionTest, SystemEndpointBecomesTheMainHostWhenTheCheckEndpointIsDown) {
    // Port 1 makes the check endpoint fail, so the sign-in has to fall back to the system
    // endpoint.
    config.check.port = 1;
    ClientRun& client = startClient();
    type(QStringLiteral("demo"), QStringLiteral("demo123"));
    clickLogin();
    EXPECT_TRUE(client.state.account.signedIn);
    EXPECT_EQ(client.state.service.mainHost, demo->hostPort(QStringLiteral("system")));
    EXPECT_EQ(window().result(), QDialog::Accepted);
}

TEST_F(SignInSessionTest, ForcedUpdateRejectsTheWindowAndOpensTheDownload) {
    ownService({{"version", "6.11.3.2"}, {"update-mode", "3"}, {"download-url", "http://downloads.example/q.exe"}});
    // sButton2 would be pressed if a prompt appeared, but a forced update shows none; shown stays
    // 0 and only the download URL is opened.
    UpdatePromptAnswerer prompt("sButton2");
    ClientRun& client = startClient();
    type(QStringLiteral("demo"), QStringLiteral("demo123"));
    clickLogin();

    EXPECT_EQ(prompt.shown, 0);
    EXPECT_FALSE(window().isVisible());
    EXPECT_EQ(window().result(), QDialog::Rejected);
    EXPECT_EQ(urls.opened, QStringList{QStringLiteral("http://downloads.example/q.exe")});
    EXPECT_FALSE(client.state.account.signedIn);
}

TEST_F(SignInSessionTest, OptionalUpdateFollowsTheButtonPressedInThePrompt) {
    // Without update-mode a newer version brings up the prompt: sButton1 opens the download and
    // rejects the window, while sButton2 continues the sign-in.
    ownService({{"version", "6.11.3.2"}, {"download-url", "http://downloads.example/q.exe"}});
    const struct {
        const char* button;
        bool signedIn;
        QDialog::DialogCode result;
        qsizetype downloads;
    } cases[] = {
        {"sButton1", false, QDialog::Rejected, 1},
        {"sButton2", true, QDialog::Accepted, 0},
    };
    for (const auto& c : cases) {
        // The opener outlives runs, so it is cleared for each case.
        urls.opened.clear();
        // Created before the client, so its filter is in place when the prompt first shows.
        UpdatePromptAnswerer prompt(c.button);
        ClientRun& client = startClient();
        type(QStringLiteral("demo"), QStringLiteral("demo123"));
        clickLogin();

        EXPECT_EQ(prompt.shown, 1) << c.button;
        EXPECT_EQ(client.state.account.signedIn, c.signedIn) << c.button;
        EXPECT_FALSE(window().isVisible()) << c.button;
        EXPECT_EQ(window().result(), c.result) << c.button;
        EXPECT_EQ(urls.opened.size(), c.downloads) << c.button;
        // The version reminder runs whichever button is pressed.
        EXPECT_TRUE(client.reminder.isRunning()) << c.button;
    }
}

TEST_F(SignInSessionTest, RememberedAccountAndLanguageComeBackInTheNextStart) {
    startClient();
    // English is chosen so that the language is stored together with the account.
    chooseLanguage(1);
    type(QStringLiteral("demo"), QStringLiteral("demo123"));
    tick("chkpass");
    clickLogin();
    ASSERT_TRUE(run->state.account.signedIn);
    // The remembered password is binary and does not contain the typed text, so it went through
    // the secret protector.
    const auto stored = storedUserValue(kPassword);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->type, SettingsValue::Type::Binary);
    EXPECT_FALSE(stored->bytes.contains("demo123"));

    // A new run with the same settings and keyring must restore the user, password, check box and
    // language, with the window already in English.
    ClientRun& next = startClient();
    EXPECT_EQ(next.session.view().text(QStringLiteral("edt_user")), QStringLiteral("demo"));
    EXPECT_EQ(next.session.view().text(QStringLiteral("edt_pass")), QStringLiteral("demo123"));
    EXPECT_TRUE(next.session.view().isChecked(QStringLiteral("chkpass")));
    EXPECT_EQ(control<QComboBox>("lang")->currentText(), QStringLiteral("English"));
    EXPECT_EQ(next.state.languageMode, language::english);
    EXPECT_EQ(next.session.view().text(QStringLiteral("btn_login")), QStringLiteral("Login"));
}

TEST_F(SignInSessionTest, LegacyPlainPasswordSignsInAndIsThenStoredProtected) {
    // The password is planted as a text value rather than protected bytes, and the client must
    // still load it into the field.
    settings.plant(kUserScope, kUserKeyPath, kSavePassword, SettingsValue::ofNumber(1));
    settings.plant(kUserScope, kUserKeyPath, kUserName, SettingsValue::ofText(QStringLiteral("demo")));
    settings.plant(kUserScope, kUserKeyPath, kPassword, SettingsValue::ofText(QStringLiteral("demo123")));
    ClientRun& client = startClient();
    EXPECT_EQ(client.session.view().text(QStringLiteral("edt_user")), QStringLiteral("demo"));
    EXPECT_EQ(client.session.view().text(QStringLiteral("edt_pass")), QStringLiteral("demo123"));

    clickLogin();
    ASSERT_TRUE(client.state.account.signedIn);
    const auto stored = storedUserValue(kPassword);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->type, SettingsValue::Type::Binary);
    // After the sign-in the value is rewritten as binary, and unprotecting those bytes with the
    // same keyring gives back the password.
    EXPECT_EQ(QCoro::waitFor(secrets.unprotect(stored->bytes)), QStringLiteral("demo123"));
}

// One row per list index: the expected language mode and the texts expected on both windows.
struct LanguageCase {
    int index;
    int mode;
    const char* title;
    const char* loginButton;
    const char* userLabel;
    const char* group;
    const char* status;
    const char* lineLabel;
    const char* connectButton;
    const char* accountMenu;
};

TEST_F(SignInSessionTest, LanguageListRelabelsBothWindows) {
    const LanguageCase cases[] = {
        {0, language::simplifiedChinese, "Qovane v6.10.3.2", "登  录", "用户名:", "登录", "欢迎使用Qovane v6.10.3.2",
         "线路:", "启动连接", "用户管理"},
        {1, language::english, "QV ADSL Client v6.10.3.2", "Login", "UserName:", "Login",
         "Welcome to use QV ADSL Client v6.10.3.2", "Line:", "Connect", "User Management"},
        {2, language::traditionalChinese, "Qovane v6.10.3.2", "登  錄", "用戶名:", "登錄", "Qovane v6.10.3.2",
         "線路:", "啓動連接", "用戶管理"},
    };
    for (const LanguageCase& c : cases) {
        ClientRun& client = startClient();
        // Another language first, so what is checked comes from the last choice alone.
        chooseLanguage((c.index + 1) % 3);
        chooseLanguage(c.index);
        const ControlView& view = client.session.view();

        EXPECT_EQ(client.state.languageMode, c.mode) << c.index;
        EXPECT_EQ(control<QComboBox>("lang")->currentIndex(), c.index);
        // An empty name reads the login window's own title.
        EXPECT_EQ(view.text({}), QString::fromUtf8(c.title)) << c.index;
        EXPECT_EQ(view.text(QStringLiteral("btn_login")), QString::fromUtf8(c.loginButton)) << c.index;
        EXPECT_EQ(view.text(QStringLiteral("sLabel1")), QString::fromUtf8(c.userLabel)) << c.index;
        EXPECT_EQ(view.text(QStringLiteral("sGroupBox1")), QString::fromUtf8(c.group)) << c.index;
        EXPECT_EQ(view.text(QStringLiteral("Label3")), QString::fromUtf8(c.status)) << c.index;
        EXPECT_EQ(client.mainWindow.windowTitle(), QString::fromUtf8(c.title)) << c.index;
        EXPECT_EQ(mainText("sLabel3"), QString::fromUtf8(c.lineLabel)) << c.index;
        EXPECT_EQ(mainText("btn_conn"), QString::fromUtf8(c.connectButton)) << c.index;
        EXPECT_EQ(mainText("N2"), QString::fromUtf8(c.accountMenu)) << c.index;
    }
}

// Starting from the third entry, the first double click wraps to the first entry and the second
// moves to the second.
TEST_F(SignInSessionTest, DoubleClickOnTheLanguageListStepsThroughTheFirstTwoEntries) {
    ClientRun& client = startClient();
    chooseLanguage(2);
    auto* lang = control<QComboBox>("lang");
    const struct {
        const char* entry;
        int mode;
        const char* loginButton;
    } steps[] = {
        {"简体中文", language::simplifiedChinese, "登  录"},
        {"English", language::english, "Login"},
    };
    for (const auto& step : steps) {
        QTest::mouseDClick(lang, Qt::LeftButton);
        EXPECT_EQ(lang->currentText(), QString::fromUtf8(step.entry));
        EXPECT_EQ(client.state.languageMode, step.mode) << step.entry;
        EXPECT_EQ(client.session.view().text(QStringLiteral("btn_login")), QString::fromUtf8(step.loginButton));
    }
}

TEST_F(SignInSessionTest, CancelledSignInLeavesNoTraceInTheSettings) {
    ClientRun& client = startClient();
    chooseLanguage(1);
    type(QStringLiteral("demo"), QStringLiteral("demo123"));
    tick("chkpass");
    // Exit instead of login, after choosing a language and ticking the box, so any write would
    // have to come from these choices.
    QTest::mouseClick(control("btn_exit"), Qt::LeftButton);

    EXPECT_FALSE(client.state.account.signedIn);
    EXPECT_FALSE(window().isVisible());
    EXPECT_EQ(window().result(), QDialog::Rejected);
    // Neither the user nor the machine scope gets a key, and the keyring holds no secret.
    EXPECT_FALSE(settings.keyExists(kUserScope, QStringLiteral("Software")));
    EXPECT_FALSE(settings.keyExists(kMachineScope, QStringLiteral("SOFTWARE")));
    EXPECT_EQ(secrets.storedSecrets(), 0);
}

// Closing the window while the service is still asked abandons the sign-in: the late success
// opens nothing, fills nothing and writes nothing.
TEST_F(SignInSessionTest, ClosingTheWindowDuringTheChecksAbandonsTheSignIn) {
    // Each held script gets its own run, so the abandoning is checked at both waits.
    for (const char* held : {"netcheck", "usercheck"}) {
        SCOPED_TRACE(held);
        HeldAnswerService service(held);
        // Both endpoints point at the holding server, so every request reaches it.
        config.check = service.endpoint();
        config.system = service.endpoint();
        ClientRun& client = startClient();
        type(QStringLiteral("demo"), QStringLiteral("demo123"));
        tick("chkpass");
        // The user closes the window once the answer is held back, and only then does it arrive.
        QTimer closer;
        // Polls every 10 ms from the event loop and stops itself, so the exit click happens only
        // once; the window as context drops the slot if the window goes away.
        QObject::connect(&closer, &QTimer::timeout, &window(), [&] {
            if (!service.holding())
                return;
            closer.stop();
            QTest::mouseClick(control("btn_exit"), Qt::LeftButton);
            service.release();
        });
        closer.start(10);
        clickLogin();

        // waitUntil must time out: for 1500 ms the late answer must not sign the account in.
        EXPECT_FALSE(testing::waitUntil([&] { return client.state.account.signedIn; }, 1500));
        // No line list request shows that the session stopped after the held answer.
        EXPECT_FALSE(service.lineListAsked());
        EXPECT_EQ(window().result(), QDialog::Rejected);
        EXPECT_TRUE(mainText("userlabel").isEmpty()) << mainText("userlabel").toStdString();
        EXPECT_TRUE(client.lineList.isEmpty());
        EXPECT_TRUE(messages.empty());
        EXPECT_FALSE(settings.keyExists(kUserScope, QStringLiteral("Software")));
        EXPECT_EQ(secrets.storedSecrets(), 0);
    }
}

} // namespace
} // namespace qovane
