/*
 * These helpers are shared by the service tests. ManualClock guards its time with a mutex and
 * hands the running service a ServiceClock that reads it. DatabaseFixture opens a database in a
 * temporary folder as it is constructed, before any SetUp runs. RunningServiceFixture then starts
 * a LineService on that database with the manual clock and sends HTTP requests to its system
 * endpoint. The token helpers recompute client values independently, so the tests do not reuse the
 * service's own code.
 */
#include "ServiceTestSupport.h"
#include "tests/support/QtPrinters.h"

#include "core/text/CharsetDecoding.h"
#include "protocol/Md5.h"
#include "server/AccountStore.h"

#include <QUrl>

#include <httplib.h>

namespace qovane::service::testing {

void ManualClock::set(const QDateTime& now) {
    // Service threads call now() while the test thread sets or advances the time.
    std::lock_guard guard(mutex_);
    now_ = now;
}

void ManualClock::advanceMs(qint64 ms) {
    std::lock_guard guard(mutex_);
    now_ = now_.addMSecs(ms);
}

QDateTime ManualClock::now() const {
    std::lock_guard guard(mutex_);
    return now_;
}

ServiceClock ManualClock::clock() const {
    // The lambda captures this, so the clock must outlive any service it is given to. In the
    // fixtures it is a member, and TearDown ends the service first.
    return [this] {
        return now();
    };
}

QDateTime testNow() {
    return QDateTime(QDate(2030, 6, 15), QTime(12, 0));
}

AppConfig portZeroConfig() {
    AppConfig config;
    // Port 0 lets the system pick a free port for each endpoint; tests read the real ports back
    // through service->port.
    config.check.port = config.system.port = config.account.port = config.page.port = 0;
    return config;
}

QString expectedViewToken(const QString& name, const QString& password) {
    // The name and password are hashed, hashed again, the hex after index 5 is hashed, and the
    // first 8 hex characters of that are kept.
    return md5Hex(md5Hex(md5Hex(name + password)).mid(5)).left(8);
}

QString expectedCheckCode(const QString& name, const QString& password) {
    // Name and password are hashed separately, each re-hashed with a fixed word, joined into two
    // chained seeds, and a final MD5 over seedA, "618" and seedB yields 32 hex characters.
    const QString user = md5Hex(md5Hex(name) + QStringLiteral("kite"));
    const QString pass = md5Hex(md5Hex(password) + QStringLiteral("amber"));
    const QString seedA = md5Hex(user + pass + QStringLiteral("harbour"));
    const QString seedB = md5Hex(seedA + QStringLiteral("thistle"));
    return md5Hex(seedA + QStringLiteral("618") + seedB);
}

std::string formBody(const Fields& fields) {
    QByteArray body;
    for (const auto& [name, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        // toPercentEncoding encodes UTF-8 and escapes '&' and '=', so values cannot split the
        // pairs. An empty list gives an empty body.
        body += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return body.toStdString();
}

DatabaseFixture::DatabaseFixture() {
    // The temporary folder member is created before this body runs, so the database file lands
    // inside it.
    database = std::make_unique<ServiceDatabase>(databasePath());
}

QString HttpAnswer::text() const {
    return decodeBody(body, "GBK");
}

void RunningServiceFixture::SetUp() {
    // The fourth argument wires the service to the test's manual clock instead of real time.
    service = std::make_unique<LineService>(*database, config, QStringLiteral("127.0.0.1"), clock.clock());
    service->start();
}

void RunningServiceFixture::TearDown() {
    // This stops the service while the database it refers to still exists.
    service.reset();
}

namespace {

// Nagle's algorithm would hold the request body back for the server's delayed acknowledgement.
httplib::Client clientFor(int port) {
    httplib::Client client("127.0.0.1", port);
    client.set_tcp_nodelay(true);
    return client;
}

HttpAnswer answerOf(const httplib::Result& result) {
    if (!result)
        return {};
    return {result->status, QByteArray::fromStdString(result->body)};
}

} // namespace

HttpAnswer RunningServiceFixture::get(const std::string& target) const {
    httplib::Client client = clientFor(service->port(EndpointRole::System));
    client.set_url_encode(false); // the target goes out exactly as the test wrote it
    return answerOf(client.Get(target));
}

HttpAnswer RunningServiceFixture::postRaw(const std::string& target, const std::string& body) const {
    httplib::Client client = clientFor(service->port(EndpointRole::System));
    return answerOf(client.Post(target, body, "application/x-www-form-urlencoded"));
}

HttpAnswer RunningServiceFixture::postScript(const std::string& script, const Fields& fields) const {
    return postRaw("/sysadmin/useradmin/" + script, formBody(fields));
}

QString RunningServiceFixture::postText(const std::string& script, const Fields& fields) const {
    const HttpAnswer answer = postScript(script, fields);
    // EXPECT rather than ASSERT, so the body is still returned and checked after a non-200 status.
    EXPECT_EQ(answer.status, 200) << script;
    return answer.text();
}

void RunningServiceFixture::addAccount(const QString& name, const QString& password, const QDate& expires,
                                       int onlineLimit, std::optional<int> testMinutes, const QString& info) {
    NewAccount account;
    account.name = name;
    account.password = password;
    account.expires = expires;
    account.onlineLimit = onlineLimit;
    account.testMinutes = testMinutes;
    account.info = info;
    // An ASSERT in a void helper only leaves the helper, and the calling test goes on.
    ASSERT_TRUE(AccountStore(*database, config.protocol).add(account));
}

} // namespace qovane::service::testing
