/*
 * Keeps one in-memory demo service for the whole fuzz process and puts it back to the demo content
 * for each input. The constructor builds the demo database, rehashes the demo passwords with one
 * round, and only then copies accounts, cards and sessions into temporary tables. reset empties
 * those three tables and refills them from the copies, sets the clock back to the start, and
 * stores the registration setting. The context's clock reads now_, so advanceMinutes moves the
 * time every handler sees.
 */
#include "tests/fuzz/ServiceFuzzFixture.h"

#include "server/DemoData.h"
#include "server/Passwords.h"
#include "server/ServiceSettings.h"

namespace qovane::service::fuzzing {
namespace {

// The single fixed instant used for both the demo database's creation date and every reset of the
// clock.
const QDateTime start(QDate(2026, 3, 1), QTime(12, 0));

// Every table a request may change, with the copy of its demo content kept beside it.
constexpr const char* snapshots[] = {
    "CREATE TEMP TABLE pristine_accounts AS SELECT * FROM accounts",
    "CREATE TEMP TABLE pristine_cards AS SELECT * FROM cards",
    "CREATE TEMP TABLE pristine_sessions AS SELECT * FROM sessions",
};
// Each pair must run in this order: delete first, then insert the copy, or the copied rows would
// sit beside the rows an input left.
constexpr const char* restores[] = {
    "DELETE FROM accounts", "INSERT INTO accounts SELECT * FROM pristine_accounts",
    "DELETE FROM cards",    "INSERT INTO cards SELECT * FROM pristine_cards",
    "DELETE FROM sessions", "INSERT INTO sessions SELECT * FROM pristine_sessions",
};

struct DemoSecret {
    const char* table;
    const char* key;
    const char* password;
};

// Each entry gives a table, the key of a row (account name or card id) and that row's plain
// password, which is rehashed at one round.
const DemoSecret demoSecrets[] = {
    {"accounts", "demo", "demo123"},
    {"accounts", "expired", "expired123"},
    {"accounts", "trial", "trial123"},
    {"accounts", "single", "single123"},
    {"cards", demo::validCardId, demo::validCardPassword},
    {"cards", demo::expiredCardId, demo::expiredCardPassword},
    {"cards", demo::usedCardId, demo::usedCardPassword},
};

} // namespace

ServiceFuzzFixture& ServiceFuzzFixture::instance() {
    static ServiceFuzzFixture fixture;
    return fixture;
}

ServiceFuzzFixture::ServiceFuzzFixture()
    : now_(start),
      database_(QStringLiteral(":memory:")), context_{database_, AppConfig(), QStringLiteral("127.0.0.1")} {
    context_.systemPort = 8080;
    context_.pagePort = 8081;
    // The lambda captures this, so the context's clock always returns the current now_ rather than
    // a copy.
    context_.clock = [this] {
        return now_;
    };
    demo::createDemoDatabase(database_, context_.config, start.date());
    // Rehashed before the snapshot, so every later reset restores the one-round hashes as well.
    cheapenDemoPasswords();
    for (const char* statement : snapshots)
        database_.prepare(statement).run();
}

void ServiceFuzzFixture::cheapenDemoPasswords() {
    for (const DemoSecret& secret : demoSecrets) {
        const PasswordRecord record = hashPassword(QLatin1String(secret.password), 1);
        SqliteStatement update = database_.prepare(
            QLatin1String(secret.table) == QLatin1String("accounts")
                ? "UPDATE accounts SET password_hash = ?2, password_salt = ?3, password_iterations = 1 WHERE name = ?1"
                : "UPDATE cards SET password_hash = ?2, password_salt = ?3, password_iterations = 1 WHERE id = ?1");
        update.bind(1, QLatin1String(secret.key)).bind(2, record.hashHex).bind(3, record.saltHex);
        update.run();
    }
}

void ServiceFuzzFixture::reset(bool registrationOpen) {
    now_ = start;
    for (const char* statement : restores)
        database_.prepare(statement).run();
    storeSetting(database_, QStringLiteral("registration"),
                 registrationOpen ? QStringLiteral("on") : QStringLiteral("off"));
}

// Steps only once and reads column 0, so the query must return at least one row; COUNT and SUM
// queries always do.
qint64 ServiceFuzzFixture::scalar(const char* sql) {
    SqliteStatement select = database_.prepare(sql);
    select.step();
    return select.integer(0);
}

} // namespace qovane::service::fuzzing
