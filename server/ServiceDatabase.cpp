#include "server/ServiceDatabase.h"

#include <sqlite3.h>

namespace qovane::service {
namespace {

// Dates are "yyyy-MM-dd" texts and times are milliseconds since the epoch, so both compare
// correctly as stored.
constexpr const char* schema = R"sql(
CREATE TABLE IF NOT EXISTS accounts (
    name TEXT PRIMARY KEY NOT NULL,
    password_hash TEXT NOT NULL,
    password_salt TEXT NOT NULL,
    password_iterations INTEGER NOT NULL,
    view_token TEXT NOT NULL,
    check_code TEXT NOT NULL,
    expires TEXT NOT NULL,
    online_limit INTEGER NOT NULL,
    test_minutes INTEGER,
    info TEXT,
    true_name TEXT NOT NULL DEFAULT '',
    mobile TEXT NOT NULL DEFAULT '',
    email TEXT NOT NULL DEFAULT '',
    qq TEXT NOT NULL DEFAULT '',
    address TEXT NOT NULL DEFAULT '',
    machine_sid TEXT NOT NULL DEFAULT '',
    machine_mac TEXT NOT NULL DEFAULT '',
    machine_name TEXT NOT NULL DEFAULT '',
    machine_os TEXT NOT NULL DEFAULT ''
);
CREATE TABLE IF NOT EXISTS cards (
    id TEXT PRIMARY KEY NOT NULL,
    password_hash TEXT NOT NULL,
    password_salt TEXT NOT NULL,
    password_iterations INTEGER NOT NULL,
    days INTEGER NOT NULL,
    expires TEXT,
    used_by TEXT,
    used_at INTEGER
);
CREATE TABLE IF NOT EXISTS lines (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    region TEXT NOT NULL,
    name TEXT NOT NULL,
    host TEXT NOT NULL,
    rate TEXT NOT NULL,
    marknum TEXT NOT NULL,
    l2tp_status TEXT NOT NULL,
    mode TEXT NOT NULL,
    mode_key TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS settings (
    key TEXT PRIMARY KEY NOT NULL,
    value TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS sessions (
    unique_id TEXT PRIMARY KEY NOT NULL,
    account TEXT NOT NULL,
    server_address TEXT NOT NULL,
    peer_address TEXT NOT NULL,
    client_address TEXT NOT NULL,
    started_at INTEGER NOT NULL,
    last_report_at INTEGER NOT NULL,
    ended_at INTEGER,
    bytes_sent INTEGER NOT NULL,
    bytes_received INTEGER NOT NULL,
    online_ms INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS sessions_by_account ON sessions (account);
)sql";

// WAL with NORMAL synchronisation keeps a status report from waiting on a disk flush while
// still surviving a crash of the service; the busy timeout covers admin commands run
// against the database of a serving process.
constexpr const char* connectionSettings = R"sql(
PRAGMA journal_mode = WAL;
PRAGMA synchronous = NORMAL;
PRAGMA busy_timeout = 5000;
)sql";

} // namespace

ServiceDatabase::ServiceDatabase(const QString& path) : path_(path) {
    const QByteArray fileName = path.toUtf8();
    // FULLMUTEX puts SQLite in serialized mode, so a single call is safe from any thread; keeping
    // several statements together still needs lock().
    const int result = sqlite3_open_v2(fileName.constData(), &connection_,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (result != SQLITE_OK) {
        // sqlite3_open_v2 normally hands back a handle carrying the message even on failure;
        // without a handle, the result code's generic text is used.
        const QString reason =
            connection_ ? QString::fromUtf8(sqlite3_errmsg(connection_)) : QString::fromUtf8(sqlite3_errstr(result));
        // sqlite3_close accepts a null handle, so this releases whatever the open allocated in
        // either case.
        sqlite3_close(connection_);
        throw DatabaseError(QStringLiteral("cannot open database %1: %2").arg(path, reason));
    }
    try {
        executeScript(connectionSettings);
        executeScript(schema);
    } catch (...) {
        // The destructor does not run for a constructor that throws, so the handle must be closed
        // here before rethrowing.
        sqlite3_close(connection_);
        throw;
    }
}

ServiceDatabase::~ServiceDatabase() {
    sqlite3_close(connection_);
}

qint64 ServiceDatabase::changes() const {
    // Counts only the latest INSERT, UPDATE or DELETE on this shared connection, so another
    // thread's statement run in between would be counted instead.
    return sqlite3_changes64(connection_);
}

// Only for the constant texts above: nothing from outside ever reaches this.
void ServiceDatabase::executeScript(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(connection_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        // The message belongs to SQLite, so it is copied into the QString before sqlite3_free
        // releases it.
        const QString reason = QString::fromUtf8(error ? error : "unknown error");
        sqlite3_free(error);
        throw DatabaseError(QStringLiteral("cannot prepare database %1: %2").arg(path_, reason));
    }
}

// Members initialise in declaration order, so the lock is held before BEGIN IMMEDIATE runs and
// stays held until the object is destroyed; IMMEDIATE takes SQLite's write lock up front instead
// of at the first write.
ServiceDatabase::Transaction::Transaction(ServiceDatabase& database) : database_(database), lock_(database.lock()) {
    database_.prepare("BEGIN IMMEDIATE").run();
}

ServiceDatabase::Transaction::~Transaction() {
    if (!finished_) {
        try {
            database_.prepare("ROLLBACK").run();
        } catch (const DatabaseError&) {
            // The failed statement that brought us here already rolled back.
        }
    }
}

void ServiceDatabase::Transaction::commit() {
    // finished_ is set only after COMMIT succeeds, so a failing COMMIT still leaves the destructor
    // to try ROLLBACK.
    database_.prepare("COMMIT").run();
    finished_ = true;
}

} // namespace qovane::service
