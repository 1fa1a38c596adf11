/*
 * Drives one sign-in through field check, account digests, network check, update decision, account
 * check with one retry, and finally the commit of account, main window, preferences and line list.
 * Every step that waits on the service gets the FlowTicket of its run and tests cancelled() after
 * each co_await, so a cancelled run returns before it writes anything further. The steps share
 * context_.account and context_.service: runNetworkCheck must fill mainHost and fallbackHost
 * before checkAccount and completeSignIn read them. focusAfterwards_ is set by checks and refusals
 * and only applied by signIn once the window is unlocked.
 */
#include "engine/signin/LoginFlow.h"

#include "core/config/AppConfig.h"
#include "core/i18n/Localizer.h"
#include "core/text/TextTools.h"
#include "engine/common/ServiceClient.h"
#include "engine/common/SignedInAccount.h"
#include "engine/signin/LoginPreferences.h"
#include "engine/signin/LoginWindowActions.h"
#include "engine/signin/NetworkCheckHosts.h"
#include "engine/signin/VersionReminder.h"
#include "protocol/AccountDigests.h"
#include "protocol/NetworkCheckRecord.h"

namespace qovane {
namespace {

// Shown both when neither network check endpoint answers and when the account check gets no answer
// from either host.
const QString poorNetworkSimplified = QStringLiteral("服务器繁忙或此时网络质量差，请重新尝试连接或稍后再试");
const QString poorNetworkEnglish =
    QStringLiteral("network quality is poor, please try connecting again or try again later");

// Called only after the account check, so the host used is whichever is main by then, including a
// fallback that took over.
QString accountScript(const QString& mainHost, const QString& script) {
    return serviceBaseUrl(mainHost) + QLatin1String("/sysadmin/useradmin/") + script;
}

} // namespace

// Only exact, case-sensitive matches refuse; "Error" or " error" counts as account text and signs
// in.
AccountVerdict accountVerdictOf(const QString& answer) {
    if (answer.isEmpty())
        return AccountVerdict::NoAnswer;
    if (answer == QLatin1String("error"))
        return AccountVerdict::WrongCredentials;
    if (answer == QLatin1String("expire"))
        return AccountVerdict::Expired;
    if (answer == QLatin1String("useup"))
        return AccountVerdict::UsedUp;
    return AccountVerdict::SignedIn;
}

LoginFlow::LoginFlow(LoginContext context) : context_(std::move(context)) {}

QCoro::Task<LoginOutcome> LoginFlow::signIn() {
    // Each run holds its own ticket; the focus of an earlier attempt is dropped so it cannot be
    // reapplied to this one.
    const FlowTicket ticket = slot_.start();
    focusAfterwards_.reset();
    context_.loginWindow.lockWhileBusy(true);
    // The outcome, not the ticket, tells a cancelled sign-in: success and the update decision
    // close the window, which may cancel the slot once nothing is left to do.
    const LoginOutcome outcome = co_await runSignIn(ticket);
    if (outcome == LoginOutcome::Cancelled)
        co_return outcome;
    // Only MissingInput, Refused and NoAnswer unlock the window; a cancelled run leaves it as it
    // is.
    if (outcome != LoginOutcome::SignedIn && outcome != LoginOutcome::EndedByUpdate) {
        context_.loginWindow.lockWhileBusy(false);
        // A locked field cannot take the focus, so it is given once the window is usable again.
        if (focusAfterwards_)
            context_.loginWindow.focus(*focusAfterwards_);
    }
    co_return outcome;
}

QCoro::Task<LoginOutcome> LoginFlow::runSignIn(FlowTicket ticket) {
    const SignInRequest request = context_.loginWindow.request();
    if (!checkFields(request))
        co_return LoginOutcome::MissingInput;
    const QString userName = trimBlanks(request.userName);
    const QString password = trimBlanks(request.password);
    // The digests are written before any request and are not undone when the sign-in later fails
    // or is cancelled.
    const AccountDigests digests = makeAccountDigests(userName, password, context_.config.protocol);
    context_.account.userDigest = digests.userDigest;
    context_.account.passwordDigest = digests.passwordDigest;
    context_.account.viewToken = digests.viewToken;

    context_.loginWindow.showProgress(
        context_.localizer.text(QStringLiteral("请稍候，正在向主节点获取连接信息......"),
                                QStringLiteral("Connecting to server, please wait......")));

    // The ticket is tested before the result because runNetworkCheck answers false both when
    // cancelled and when nothing answered.
    const bool answered = co_await runNetworkCheck(ticket);
    if (ticket.cancelled())
        co_return LoginOutcome::Cancelled;
    if (!answered)
        co_return LoginOutcome::NoAnswer;
    // Ending by the update closes the window, which may cancel the slot on its way.
    if (updateEndsSignIn())
        co_return LoginOutcome::EndedByUpdate;
    // The update prompt is modal: the sign-in may have been cancelled while it was open.
    if (ticket.cancelled())
        co_return LoginOutcome::Cancelled;
    const QString answer = co_await checkAccount(ticket, userName, password);
    if (ticket.cancelled())
        co_return LoginOutcome::Cancelled;
    const LoginOutcome verdict = judgeAccountAnswer(answer);
    if (verdict != LoginOutcome::SignedIn)
        co_return verdict;
    // completeSignIn answers false only when cancelled, so every false maps to Cancelled.
    const bool completed = co_await completeSignIn(ticket, userName, password, answer);
    co_return completed ? LoginOutcome::SignedIn : LoginOutcome::Cancelled;
}

bool LoginFlow::checkFields(const SignInRequest& request) {
    LoginView& window = context_.loginWindow;
    // The user name is checked first, so with both fields empty only its warning and focus appear.
    if (request.userName.isEmpty()) {
        window.showWarning(
            context_.localizer.text(QStringLiteral("账号不能为空"), QStringLiteral("The user name cannot be empty")));
        focusAfterwards_ = LoginField::UserName;
        return false;
    }
    if (request.password.isEmpty()) {
        window.showWarning(
            context_.localizer.text(QStringLiteral("密码必须输入"), QStringLiteral("Password cannot be empty")));
        focusAfterwards_ = LoginField::Password;
        return false;
    }
    return true;
}

// The check endpoint is asked first; when it answers, the host it names is the main endpoint
// and the system endpoint the fallback. Otherwise the system endpoint is asked and the roles
// swap.
QCoro::Task<bool> LoginFlow::runNetworkCheck(FlowTicket ticket) {
    const AppConfig& config = context_.config;
    const int language = context_.localizer.languageMode();
    const QString answer = co_await context_.client.get(ServiceRequest::NetworkCheck, config.check.baseUrl(), language);
    if (ticket.cancelled())
        co_return false;
    // An empty text is treated as no answer, whatever the cause.
    if (!answer.isEmpty()) {
        const NetworkCheckRecord record = parseNetworkCheckRecord(answer);
        const NetworkCheckHosts hosts = hostsAnsweredByCheck(config.check, config.system, record.otherHost);
        context_.service.mainHost = hosts.mainHost;
        context_.service.fallbackHost = hosts.fallbackHost;
        takeNetworkCheck(record);
        co_return true;
    }
    const QString systemAnswer =
        co_await context_.client.get(ServiceRequest::NetworkCheck, config.system.baseUrl(), language);
    if (ticket.cancelled())
        co_return false;
    // Here focusAfterwards_ stays unset, so signIn unlocks the window without moving the focus.
    if (systemAnswer.isEmpty()) {
        showPoorNetwork();
        co_return false;
    }
    const NetworkCheckRecord record = parseNetworkCheckRecord(systemAnswer);
    const NetworkCheckHosts hosts = hostsAnsweredBySystem(config.system, record.otherHost);
    context_.service.mainHost = hosts.mainHost;
    context_.service.fallbackHost = hosts.fallbackHost;
    takeNetworkCheck(record);
    co_return true;
}

void LoginFlow::showPoorNetwork() {
    context_.loginWindow.showNotice(context_.localizer.text(poorNetworkSimplified, poorNetworkEnglish));
    // Also clears the progress text shown when the sign-in began.
    context_.loginWindow.hideStatus();
}

// Both check paths land here, so the announcement takes the answering record's values whichever
// endpoint gave them.
void LoginFlow::takeNetworkCheck(const NetworkCheckRecord& record) {
    context_.service.publicIp = record.publicIp;
    context_.service.bypassHostIp = record.bypassHostIp;
    context_.service.latestVersion = record.latestVersion;
    context_.service.updateMode = record.updateMode;
    context_.service.statusReportIntervalMs = record.statusReportInterval;
    context_.service.downloadUrl = record.downloadUrl;
}

bool LoginFlow::updateEndsSignIn() {
    // Only an exact match starts the update decision; any other latest version goes straight on to
    // the account check.
    if (context_.service.latestVersion != updateTriggerVersion)
        return false;
    // The reminder starts whenever the version matches, before the update mode is looked at.
    context_.reminder.start();
    // Update mode "3" asks nothing: the sign-in closes as unsuccessful and the main window opens
    // the download page.
    if (context_.service.updateMode == QLatin1String("3")) {
        context_.actions.closeSignIn(false);
        context_.mainWindow.openWebPage(context_.service.downloadUrl);
        return true;
    }
    context_.loginWindow.showStatus(
        context_.localizer.text(QStringLiteral("已经新版本，旧版本可能无法使用，建议您下载最新版本"),
                                QStringLiteral("There have been updated version, the old version may not "
                                               "be available, we strongly recommend that you download the "
                                               "latest version")));
    if (context_.actions.askForUpdate() == UpdatePromptAnswer::Download) {
        context_.loginWindow.openWebPage(context_.service.downloadUrl);
        context_.service.downloadChosen = true;
    }
    // The flag lives in the shared announcement and is not cleared here, so a download chosen in
    // an earlier sign-in also ends this one.
    if (!context_.service.downloadChosen)
        return false;
    context_.actions.closeSignIn(false);
    return true;
}

// One retry on the fallback endpoint; once that one answers it serves the rest of the session.
QCoro::Task<QString> LoginFlow::checkAccount(FlowTicket ticket, QString userName, QString password) {
    const int language = context_.localizer.languageMode();
    // The trimmed plain name and password are what the account check posts.
    const QList<QString> credentials{userName, password};
    const QString answer =
        co_await context_.client.post(ServiceRequest::AccountCheck, context_.service.mainHost, language, credentials);
    // A cancelled run returns whatever it got; the caller tests the ticket before using it.
    if (ticket.cancelled() || !answer.isEmpty())
        co_return answer;
    const QString retry = co_await context_.client.post(ServiceRequest::AccountCheck, context_.service.fallbackHost,
                                                        language, credentials);
    if (ticket.cancelled())
        co_return retry;
    // When the fallback stays silent too, the hosts are left unchanged and the empty answer
    // becomes NoAnswer.
    if (!retry.isEmpty())
        context_.service.mainHost = context_.service.fallbackHost;
    co_return retry;
}

LoginOutcome LoginFlow::judgeAccountAnswer(const QString& answer) {
    // Every branch either returns or breaks, so the three refusals all reach the single Refused
    // below.
    switch (accountVerdictOf(answer)) {
    case AccountVerdict::NoAnswer:
        showPoorNetwork();
        focusAfterwards_ = LoginField::UserName;
        return LoginOutcome::NoAnswer;
    case AccountVerdict::SignedIn:
        return LoginOutcome::SignedIn;
    case AccountVerdict::WrongCredentials:
        refuse(QStringLiteral("用户名或密码错误"), QStringLiteral("The user name or password is incorrect"));
        break;
    case AccountVerdict::Expired:
        refuse(QStringLiteral("此帐户已过期，请及时充值后才能使用此功能"),
               QStringLiteral("This account has expired, please recharge in time to use"));
        break;
    case AccountVerdict::UsedUp:
        refuse(QStringLiteral("此帐户免费测试时间已经用完，请注册正式帐户"),
               QStringLiteral("This account free test time has run out, please register normal account"));
        break;
    }
    return LoginOutcome::Refused;
}

void LoginFlow::refuse(const QString& simplified, const QString& english) {
    const QString text = context_.localizer.text(simplified, english);
    context_.loginWindow.showNotice(text);
    // The same text goes to the notice and the status line, and the user-name field is marked for
    // focus.
    context_.loginWindow.showStatus(text);
    focusAfterwards_ = LoginField::UserName;
}

// The line list and the protected password are awaited before anything is committed, so a
// sign-in cancelled during those last waits leaves the account signed out, the main window
// untouched and the settings unwritten.
QCoro::Task<bool> LoginFlow::completeSignIn(FlowTicket ticket, QString userName, QString password, QString answer) {
    const Localizer& localizer = context_.localizer;
    SignedInAccount& account = context_.account;
    ServiceAnnouncement& service = context_.service;
    // The line list is requested with the view token from the digests and the user name.
    const QList<QString> viewer{account.viewToken, userName};
    const QString lineList =
        co_await context_.client.get(ServiceRequest::LineList, service.mainHost, localizer.languageMode(), viewer);
    if (ticket.cancelled())
        co_return false;
    // The choices are read again: the window stayed live through the service's answers.
    const SignInRequest choices = context_.loginWindow.request();
    const std::optional<QByteArray> protectedPassword = co_await protectRememberedPassword(choices, context_.secrets);
    if (ticket.cancelled())
        co_return false;
    // No co_await follows, so the commit below runs in one resumption and a cancellation cannot
    // stop it halfway.
    account.signedIn = true;
    service.changePasswordUrl = accountScript(service.mainHost, QStringLiteral("mypass_saveqv61032.php"));
    service.registerUrl = accountScript(service.mainHost, QStringLiteral("user_self_new_saveqv61032.php"));
    service.topUpUrl = accountScript(service.mainHost, QStringLiteral("reckon_new_saveqv61032.php"));
    account.userName = userName;
    account.password = password;
    account.infoText = answer;

    // In English, user "bob" with answer "30 days" shows "UserName：bob  30 days", "Disconnected",
    // and the public IP the network check reported.
    context_.mainWindow.showAccount(localizer.text(QStringLiteral("用户名："), QStringLiteral("UserName：")) +
                                        userName + QLatin1String("  ") + answer,
                                    localizer.text(QStringLiteral("未连接"), QStringLiteral("Disconnected")),
                                    localizer.text(QStringLiteral("本地IP为："), QStringLiteral("Local IP：")) +
                                        service.publicIp);

    // Preferences are saved before the line list loads and before the window closes with true, the
    // success value that the update paths never pass.
    saveSignInPreferences(choices, protectedPassword);
    context_.loadLineList(lineList);
    context_.mainWindow.selectFirstRouteType();
    context_.actions.closeSignIn(true);
    co_return true;
}

void LoginFlow::saveSignInPreferences(const SignInRequest& choices,
                                      const std::optional<QByteArray>& protectedPassword) {
    // Of the results, only NotProtectable is reported; any other is silent.
    const PasswordMemory memory = saveLoginPreferences(choices, protectedPassword, context_.settings);
    if (memory == PasswordMemory::NotProtectable)
        context_.loginWindow.showStatus(
            context_.localizer.text(QStringLiteral("本机无法安全保存密码，密码未记住"),
                                    QStringLiteral("The password cannot be stored safely on "
                                                   "this computer and was not remembered")));
}

} // namespace qovane
