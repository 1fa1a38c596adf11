/*
 * Wraps one SQLite prepared statement: it is prepared on construction, takes parameters through
 * the bind calls, is stepped row by row, and is finalized when destroyed. Every SQLite call that
 * can fail goes through check, which throws DatabaseError with the connection's error message.
 */
#include "server/SqliteStatement.h"

#include <sqlite3.h>

namespace qovane::service {

SqliteStatement::SqliteStatement(sqlite3* connection, const char* sql) : connection_(connection) {
    check(sqlite3_prepare_v2(connection_, sql, -1, &statement_, nullptr), "prepare");
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(statement_);
}

SqliteStatement& SqliteStatement::bind(int index, const QString& value) {
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the text, because utf8 is freed when bind returns.
    check(sqlite3_bind_text(statement_, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT), "bind");
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, qint64 value) {
    check(sqlite3_bind_int64(statement_, index, value), "bind");
    return *this;
}

SqliteStatement& SqliteStatement::bindNull(int index) {
    check(sqlite3_bind_null(statement_, index), "bind");
    return *this;
}

bool SqliteStatement::step() {
    const int result = sqlite3_step(statement_);
    if (result == SQLITE_ROW)
        return true;
    // Any code other than a row or done throws, so a failed step is not mistaken for the end of
    // the rows.
    if (result != SQLITE_DONE)
        check(result, "step");
    return false;
}

void SqliteStatement::run() {
    while (step()) {
    }
}

QString SqliteStatement::text(int column) const {
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    // A NULL column gives a null QString. The length comes from the byte count, so text holding
    // NUL bytes is kept whole.
    return data ? QString::fromUtf8(data, sqlite3_column_bytes(statement_, column)) : QString();
}

qint64 SqliteStatement::integer(int column) const {
    return sqlite3_column_int64(statement_, column);
}

bool SqliteStatement::isNull(int column) const {
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

void SqliteStatement::check(int resultCode, const char* operation) const {
    if (resultCode != SQLITE_OK)
        throw DatabaseError(QStringLiteral("database %1 failed: %2")
                                .arg(QLatin1String(operation), QString::fromUtf8(sqlite3_errmsg(connection_))));
}

} // namespace qovane::service
