/*
 * Shared fixtures for the account form tests. Responder answers HTTP on loopback in place of the
 * account service. validFields gives a field set each form accepts. Harness wires a Localizer,
 * session, config, client and machine identity into one AccountFormContext. A test builds a
 * RecordingControlView with dialogWith and hands it to Harness::submit. It then reads the dialog's
 * messages and focus, and the responder's record of the last request; formName and describe only
 * make trace text for failing rows.
 */
#pragma once

// What the account form tests share: scripted responders, valid field sets per form, and a
// harness holding everything a form needs.

#include "tests/support/FixedIdentity.h"
#include "tests/support/QtPrinters.h"

#include "tests/support/FakeConverters.h"

#include "core/config/AppConfig.h"
#include "core/i18n/Localizer.h"
#include "core/ports/MachineIdentity.h"
#include "core/ports/TraditionalConverter.h"
#include "engine/common/ServiceClient.h"
#include "engine/common/SessionState.h"
#include "engine/signin/AccountFormContext.h"
#include "engine/signin/PasswordChangeForm.h"
#include "engine/signin/RegistrationForm.h"
#include "engine/signin/TopUpForm.h"
#include "tests/support/RecordingControlView.h"
#include "tests/support/ServiceProcess.h"
#include "ui/signin/NamedAccountFormView.h"

#include <httplib.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace qovane {

using testing::FixedIdentity;
using testing::MarkingConverter;
using testing::RecordingControlView;
using testing::ServiceProcess;
using Fields = QList<std::pair<QString, QString>>;

// A loopback responder that gives one fixed answer to every request and notes what came.
class Responder {
public:
    // The handler runs on the server's thread, so the counter and copies are taken under mutex_.
    // Only the last request's path and body are kept, each request overwriting the one before.
    explicit Responder(std::string answer) : answer_(std::move(answer)) {
        auto handler = [this](const httplib::Request& request, httplib::Response& response) {
            const std::lock_guard lock(mutex_);
            ++requests_;
            path_ = request.path;
            body_ = request.body;
            response.set_content(answer_, "text/plain");
        };
        server_.Get(".*", handler);
        server_.Post(".*", handler);
        // Binding before the listener thread starts fixes port_ before the constructor returns, so
        // endpoint() is usable at once.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // Waiting until the server runs keeps a test's first request from racing the start of the
        // listener thread.
        while (!server_.is_running())
            std::this_thread::yield();
    }
    // stop() has to come before join(), because listen_after_bind() does not return until the
    // server is stopped.
    ~Responder() {
        server_.stop();
        thread_.join();
    }

    Endpoint endpoint() const { return {QStringLiteral("http"), QStringLiteral("127.0.0.1"), port_}; }
    // Appends a script path to the responder's base URL, for tests that set a session address to
    // this responder.
    QString url(const char* path) const { return endpoint().baseUrl() + QLatin1String(path); }
    int requests() const {
        const std::lock_guard lock(mutex_);
        return requests_;
    }
    std::string path() const {
        const std::lock_guard lock(mutex_);
        return path_;
    }
    std::string body() const {
        const std::lock_guard lock(mutex_);
        return body_;
    }

private:
    std::string answer_;
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    // mutable so the const getters can lock it.
    mutable std::mutex mutex_;
    int requests_ = 0;
    std::string path_;
    std::string body_;
};

enum class Form { Registration, TopUp, PasswordChange };

inline const char* formName(Form form) {
    switch (form) {
    case Form::Registration:
        return "registration";
    case Form::TopUp:
        return "top-up";
    case Form::PasswordChange:
        return "password change";
    }
    // Reached only for a value outside the three enumerators.
    return "";
}

// Fields that pass every check of their form; rows of the tables change some of them.
inline Fields validFields(Form form) {
    // Each password has at least six characters and is repeated where the form asks for it twice.
    // The card number and card password have lengths the top-up format checks accept;
    // AccountFormsTest shows one character fewer of either is refused.
    switch (form) {
    case Form::Registration:
        return {{"UserID", "alice"}, {"Upassword", "secret1"}, {"Upassword2", "secret1"}, {"User_True", "张三"}};
    case Form::TopUp:
        return {{"UserID", "alice"},
                {"Upassword", "secret1"},
                {"mycardid", "QV2025000000000001"},
                {"mycardpass", "K7m2Q9x4B8n5"}};
    case Form::PasswordChange:
        return {{"UserID", "alice"}, {"Upassword", "secret1"}, {"Upassword1", "secret2"}, {"Upassword2", "secret2"}};
    }
    return {};
}

// Everything a form needs, with the account endpoint on a port that nobody listens on unless a
// test points it elsewhere.
struct Harness {
    // Tests change languageMode between submissions of one Harness and expect the messages to
    // follow it.
    int languageMode = language::simplifiedChinese;
    MarkingConverter converter;
    Localizer localizer{languageMode, converter};
    SessionState session;
    AppConfig config;
    ServiceClient client{"GBK"};
    FixedIdentity machine;
    // Members are initialized in declaration order, so everything context is built from must stay
    // declared above it.
    AccountFormContext context{session.service, session.dial, config, client, localizer, machine};

    Harness() { config.account = {QStringLiteral("http"), QStringLiteral("127.0.0.1"), 1}; }

    // Submits as the dialog's button does and waits for the form's verdict; a submission may be
    // cancelled as soon as its request is under way.
    bool submit(Form form, RecordingControlView& dialog, bool cancelWhileAsked = false) {
        FlowSlot submission;
        // The form temporary and the local view both last until run returns, which is after
        // waitFor has finished the task that uses them.
        const auto run = [&](const auto& formObject, const AccountFormTexts& texts) {
            NamedAccountFormView view(dialog, texts.fields);
            QCoro::Task<bool> pending = formObject.submit(view, submission.start());
            // Cancelling between start() and waitFor models a dialog closed while the service is
            // still being asked.
            if (cancelWhileAsked)
                submission.cancel();
            return QCoro::waitFor(pending);
        };
        switch (form) {
        case Form::Registration:
            return run(RegistrationForm(context), RegistrationForm::texts());
        case Form::TopUp:
            return run(TopUpForm(context), TopUpForm::texts());
        case Form::PasswordChange:
            return run(PasswordChangeForm(context), PasswordChangeForm::texts());
        }
        return false;
    }
};

// Later pairs overwrite earlier ones, so changes replace valid values and may add fields
// validFields lacks. For example, validFields(Registration) plus UserID="" gives an empty UserID
// with the other three fields untouched.
inline RecordingControlView dialogWith(const Fields& fields, const Fields& changes = {}) {
    RecordingControlView dialog;
    for (const auto& [name, value] : fields + changes)
        dialog.texts[name] = value;
    return dialog;
}

// Gives trace text such as registration UserID="al ice", so a failing row can be found among many.
inline QString describe(Form form, const Fields& changes) {
    QString text = QLatin1String(formName(form));
    for (const auto& [name, value] : changes)
        text += QLatin1Char(' ') + name + QLatin1String("=\"") + value + QLatin1Char('"');
    return text;
}

} // namespace qovane
