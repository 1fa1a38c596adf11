// Every answer of the service to a sequence of requests against the demo database. Each
// answer is one its handler documents and agrees with the database (an account text only for
// an account, the line list only for the right token, a top-up only with a card spent); after
// every request the database stays consistent, and no request makes it keep more than a few
// oversized fields' worth of text.
//
// Input: the first byte opens (odd) or closes registration; then up to maxRequests requests
// separated by "\n". A request's first byte picks the handler (low nibble) and how many
// minutes pass before it (high nibble); the rest is its form text.

#include "server/AccountAnswers.h"
#include "server/AccountRules.h"
#include "server/AccountStore.h"
#include "server/FieldLimits.h"
#include "server/LineAnswers.h"
#include "server/LineDocument.h"
#include "server/LineStore.h"
#include "server/Pages.h"
#include "server/ProtocolDigests.h"
#include "server/SessionAnswers.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/ServiceFuzzFixture.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace qovane::service;
using qovane::service::fuzzing::ServiceFuzzFixture;

namespace {

// Registrations and password changes hash at the product's cost; a few per input keep the
// target at hundreds of inputs per second.
constexpr int maxRequests = 6;
// Handler slots 0 to 10; the low nibble (0 to 15) is taken modulo this, so nibbles 11 to 15 wrap
// onto handlers 0 to 4. For example, a low nibble of 13 gives 13 % 11 = 2, a registration.
constexpr int handlerCount = 11;

// Each request can store at most this much text: a registration's name and nine contact
// fields, a session's five addresses and names, plus the fixed-size digests and dates.
constexpr qint64 maximumGrowth = 12 * maximumFieldLength;

// Counts and total stored text taken before a request, so that a check can compare them with the
// same figures read afterwards.
struct Facts {
    qint64 accounts;
    qint64 usedCards;
    qint64 sessions;
    // The sum of the lengths of every stored text column, as computed by factsOf.
    qint64 storedText;
};

// Four independent queries over the live database. In the text query, the outer COALESCE turns the
// NULL sum of an empty table into 0, and the inner ones count a NULL info or used_by as length 0.
Facts factsOf(ServiceFuzzFixture& fixture) {
    return {fixture.scalar("SELECT COUNT(*) FROM accounts"),
            fixture.scalar("SELECT COUNT(*) FROM cards WHERE used_by IS NOT NULL"),
            fixture.scalar("SELECT COUNT(*) FROM sessions"),
            fixture.scalar("SELECT (SELECT COALESCE(SUM(length(name) + length(password_hash) + length(password_salt)"
                           " + length(view_token) + length(check_code) + length(expires) + COALESCE(length(info), 0)"
                           " + length(true_name) + length(mobile) + length(email) + length(qq) + length(address)"
                           " + length(machine_sid) + length(machine_mac) + length(machine_name)"
                           " + length(machine_os)), 0) FROM accounts)"
                           " + (SELECT COALESCE(SUM(length(unique_id) + length(account) + length(server_address)"
                           " + length(peer_address) + length(client_address)), 0) FROM sessions)"
                           " + (SELECT COALESCE(SUM(COALESCE(length(used_by), 0)), 0) FROM cards)")};
}

// These hold after every request whatever it answered. A card whose used_by is NULL gives NULL for
// NOT IN, so unused cards never count against the third query.
void checkConsistent(ServiceFuzzFixture& fixture) {
    FUZZ_CHECK(fixture.scalar("SELECT COUNT(*) FROM accounts WHERE name = ''") == 0);
    FUZZ_CHECK(fixture.scalar("SELECT COUNT(*) FROM sessions WHERE account NOT IN (SELECT name FROM accounts)") == 0);
    FUZZ_CHECK(fixture.scalar("SELECT COUNT(*) FROM cards WHERE used_by NOT IN (SELECT name FROM accounts)") == 0);
    FUZZ_CHECK(fixture.scalar("SELECT COUNT(*) FROM sessions WHERE started_at > last_report_at OR online_ms < 0"
                              " OR bytes_sent < 0 OR bytes_received < 0"
                              " OR (ended_at IS NOT NULL AND ended_at < started_at)") == 0);
}

QString field(const FormFields& fields, const char* name) {
    return fields.value(QLatin1String(name));
}

bool isOneOf(const QString& answer, const QStringList& allowed) {
    return allowed.contains(answer);
}

// A fresh AccountStore per lookup reads the database as it stands. Calling it before and after a
// handler therefore yields both states of the same account.
std::optional<Account> accountNamed(ServiceContext& context, const QString& name) {
    return AccountStore(context.database, context.config.protocol).find(name);
}

// Every request comes from an address of its own: the sign-in brake then never holds, so an
// input's answers do not depend on the inputs run before it, and its own tests cover it.
QString freshClientAddress() {
    // Static, so the counter keeps rising across every input of the process: fuzz-client-1,
    // fuzz-client-2, and so on, never repeating.
    static quint64 requests = 0;
    return QStringLiteral("fuzz-client-%1").arg(++requests);
}

// "error" is accepted without further checks. Any other answer needs the named account to exist.
// "expire" is allowed only for an expired account. Apart from "useup", the answer must be the
// account's info text or end with its expiry date in yyyy-MM-dd form.
void checkUserCheck(ServiceContext& context, const FormFields& fields, AnswerLanguage language) {
    const QString answer = answerUserCheck(context, fields, freshClientAddress(), language);
    if (answer == QLatin1String("error"))
        return;
    const auto account = accountNamed(context, field(fields, "UserID"));
    FUZZ_CHECK(account);
    if (answer == QLatin1String("expire"))
        FUZZ_CHECK(isExpired(*account, context.today()));
    else if (answer != QLatin1String("useup"))
        FUZZ_CHECK(answer == account->info || answer.endsWith(account->expires.toString(QStringLiteral("yyyy-MM-dd"))));
}

// Whether the name existed is read before the handler runs, because a successful registration
// would create it. Only "ok" may add an account, and it adds exactly one.
void checkRegistration(ServiceFuzzFixture& fixture, const FormFields& fields, const Facts& before) {
    ServiceContext& context = fixture.context();
    const QString name = field(fields, "UserID");
    const bool existed = accountNamed(context, name).has_value();
    const QString answer = answerRegistration(context, fields);
    FUZZ_CHECK(isOneOf(answer, {"1", "2", "0", "ok"}));
    // A comparison of two booleans: closed registration must answer "1", and open registration
    // must never answer "1".
    FUZZ_CHECK((answer == QLatin1String("1")) == !context.settings().registrationOpen);
    if (answer == QLatin1String("2"))
        FUZZ_CHECK(existed);
    const qint64 accounts = factsOf(fixture).accounts;
    if (answer != QLatin1String("ok")) {
        FUZZ_CHECK(accounts == before.accounts);
        return;
    }
    FUZZ_CHECK(accounts == before.accounts + 1);
    const auto account = accountNamed(context, name);
    // The stored account is checked, not the submitted name, so whatever form the handler stores
    // it in must pass the new-name rule.
    FUZZ_CHECK(account && isAcceptableNewName(account->name));
    FUZZ_CHECK(account->testMinutes == registrationTestMinutes && !isExpired(*account, context.today()));
}

// A card counts as spent exactly when the answer is "ok". That answer also needs an account that
// existed beforehand and now expires later. Any other answer leaves an existing account's expiry
// untouched.
void checkTopUp(ServiceFuzzFixture& fixture, const FormFields& fields, const Facts& before) {
    ServiceContext& context = fixture.context();
    const auto accountBefore = accountNamed(context, field(fields, "UserID"));
    const QString answer = answerTopUp(context, fields, freshClientAddress());
    FUZZ_CHECK(isOneOf(answer, {"1", "2", "3", "ok"}));
    const auto accountAfter = accountNamed(context, field(fields, "UserID"));
    const bool spent = answer == QLatin1String("ok");
    FUZZ_CHECK(factsOf(fixture).usedCards == before.usedCards + (spent ? 1 : 0));
    if (spent)
        FUZZ_CHECK(accountBefore && accountAfter->expires > accountBefore->expires);
    else if (accountBefore)
        FUZZ_CHECK(accountAfter->expires == accountBefore->expires);
}

// A refused change must keep the stored hash if the account existed. "ok" must leave a view token
// that is derived from the name and the new password given in Upassword1.
void checkPasswordChange(ServiceContext& context, const FormFields& fields) {
    const QString name = field(fields, "UserID");
    const auto before = accountNamed(context, name);
    const QString answer = answerPasswordChange(context, fields, freshClientAddress());
    FUZZ_CHECK(isOneOf(answer, {"1", "0", "ok"}));
    const auto after = accountNamed(context, name);
    if (answer != QLatin1String("ok")) {
        FUZZ_CHECK(!before || after->password.hashHex == before->password.hashHex);
        return;
    }
    // The client derives the line list's token from the new password at once.
    FUZZ_CHECK(after && after->viewToken == viewToken(name, field(fields, "Upassword1"), context.config.protocol));
}

// An empty answer is a refusal and is not checked. A non-empty one needs viewuser's stored token
// to equal viewstr, and must match a document built from every stored line with the protocol's
// scramble.
void checkLineList(ServiceContext& context, const FormFields& fields) {
    const QString answer = answerLineList(context, fields);
    if (answer.isEmpty())
        return;
    const auto account = accountNamed(context, field(fields, "viewuser"));
    FUZZ_CHECK(account && account->viewToken == field(fields, "viewstr"));
    FUZZ_CHECK(answer == buildLineDocument(LineStore(context.database).all(), context.config.protocol.scramble));
}

// Any answer other than "error" requires the account's check code to match. Its shape then follows
// the marknum of the line whose host is serverip: "2" carries the issued-credentials separator,
// and "8" starts with 'u' plus the user separator. Every other marknum, including an unknown
// host's empty one, must give the own-credentials token.
void checkLineAuthorization(ServiceContext& context, const FormFields& fields) {
    const QString answer = answerLineAuthorization(context, fields);
    if (answer == QLatin1String("error"))
        return;
    const qovane::ProtocolConstants& protocol = context.config.protocol;
    const auto account = accountNamed(context, field(fields, "username"));
    FUZZ_CHECK(account && account->checkCode == field(fields, "checkcode"));
    const auto line = LineStore(context.database).findByHost(field(fields, "serverip"));
    const QString marknum = line ? line->marknum : QString();
    if (marknum == QLatin1String("2"))
        FUZZ_CHECK(answer.contains(protocol.issuedCredentialsSeparator));
    else if (marknum == QLatin1String("8"))
        FUZZ_CHECK(answer.startsWith(QLatin1Char('u') + protocol.issuedUserSeparator));
    else
        FUZZ_CHECK(answer == protocol.ownCredentialsToken);
}

// A session end must always answer "ok". A status report must answer one of four tokens.
void checkSessionReport(ServiceFuzzFixture& fixture, const FormFields& fields, const Facts& before, bool ends) {
    ServiceContext& context = fixture.context();
    const qovane::ProtocolConstants& protocol = context.config.protocol;
    const QString answer = ends ? answerSessionEnd(context, fields) : answerStatusReport(context, fields);
    if (ends)
        FUZZ_CHECK(answer == QLatin1String("ok"));
    else
        FUZZ_CHECK(isOneOf(answer, {"ok", protocol.expiryToken, protocol.usedupToken, protocol.limitToken}));
    const qint64 sessions = factsOf(fixture).sessions;
    // A difference, so this limits a request to at most one added session.
    FUZZ_CHECK(sessions - before.sessions <= 1);
    // A report for a name with no account must neither add a session nor answer anything but "ok".
    if (!accountNamed(context, field(fields, "username")))
        FUZZ_CHECK(sessions == before.sessions && answer == QLatin1String("ok"));
}

// The answer starts with the client text and a '-'. The five-part split is checked only when the
// client text has no '|' of its own, since one there would add parts.
void checkVersionCheck(ServiceContext& context, const FormFields& fields) {
    const QString client = field(fields, "client");
    const QString answer = answerVersionCheck(context, client);
    FUZZ_CHECK(answer.startsWith(client + QLatin1Char('-')));
    if (!client.contains(QLatin1Char('|')))
        FUZZ_CHECK(answer.split(QLatin1Char('|')).size() == 5);
}

// A page must be found exactly when its name is listed by pageNames, and every found page must
// declare the configured charset in a meta tag.
void checkPage(ServiceContext& context, const FormFields& fields) {
    const QString name = field(fields, "name");
    const auto page = pageDocument(name, context.config.charset);
    FUZZ_CHECK(page.has_value() == pageNames().contains(name));
    if (page)
        FUZZ_CHECK(page->contains(QStringLiteral("<meta charset=\"%1\">").arg(QLatin1String(context.config.charset))));
}

// The facts are taken before dispatch for the checks that compare counts. Handlers that only read
// the database ignore them.
void runRequest(ServiceFuzzFixture& fixture, int handler, const FormFields& fields) {
    ServiceContext& context = fixture.context();
    const Facts before = factsOf(fixture);
    switch (handler) {
    case 0:
        return checkUserCheck(context, fields, AnswerLanguage::Chinese);
    case 1:
        return checkUserCheck(context, fields, AnswerLanguage::English);
    case 2:
        return checkRegistration(fixture, fields, before);
    case 3:
        return checkTopUp(fixture, fields, before);
    case 4:
        return checkPasswordChange(context, fields);
    case 5:
        return checkLineList(context, fields);
    case 6:
        return checkLineAuthorization(context, fields);
    case 7:
        return checkSessionReport(fixture, fields, before, false);
    case 8:
        return checkSessionReport(fixture, fields, before, true);
    case 9:
        return checkVersionCheck(context, fields);
    default:
        return checkPage(context, fields);
    }
}

} // namespace

// A worked example: bytes 0x01, 0x52 "UserID=x", '\n', 0x09 "client=y". 0x01 is odd, so
// registration opens. 0x52 advances 5 minutes, then runs handler 2 (registration) on "UserID=x".
// 0x09 advances 0 minutes, then runs handler 9 (version check) on "client=y".
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    ServiceFuzzFixture& fixture = ServiceFuzzFixture::instance();
    // Reset before any request, so nothing stored by an earlier input carries over.
    fixture.reset(data[0] % 2 == 1);
    std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    for (int i = 0; i < maxRequests && !rest.empty(); ++i) {
        // find returns npos when no newline is left; the min clamps it to the size, so the last
        // request runs to the end of the input.
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        const std::string_view request = rest.substr(0, end);
        // end + 1 also drops the separator. When no newline was found (end == size), the min
        // empties rest rather than removing past its end.
        rest.remove_prefix(std::min(end + 1, rest.size()));
        // An empty line still uses up one of the maxRequests slots, because the loop counter has
        // already advanced.
        if (request.empty())
            continue;
        const auto selector = static_cast<unsigned char>(request[0]);
        // Up to 15 minutes pass before each request, moving the fixture's clock that the context
        // reads.
        fixture.advanceMinutes(selector >> 4);
        // Measured after the clock moves and right before the handler, so only this request's
        // writes count toward the growth bound.
        const qint64 textBefore = factsOf(fixture).storedText;
        runRequest(fixture, (selector & 0x0F) % handlerCount, parseFormText(request.substr(1)));
        checkConsistent(fixture);
        FUZZ_CHECK(factsOf(fixture).storedText - textBefore <= maximumGrowth);
    }
    return 0;
}
