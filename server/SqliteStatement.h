#pragma once

#include <QString>

#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;

namespace qovane::service {

// A database operation that failed. The message names the operation and SQLite's reason; it
// never contains bound values, so it is safe to print.
class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// One prepared statement. Values only ever reach SQLite as bound parameters, so no input can
// change the statement's text.
class SqliteStatement {
public:
    SqliteStatement(sqlite3* connection, const char* sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Parameters count from 1, as in SQLite.
    SqliteStatement& bind(int index, const QString& value);
    SqliteStatement& bind(int index, qint64 value);
    SqliteStatement& bindNull(int index);

    // Advances to the next row; false once the statement has finished.
    bool step();
    // Runs a statement that answers no rows.
    void run();

    QString text(int column) const;
    qint64 integer(int column) const;
    bool isNull(int column) const;

private:
    void check(int resultCode, const char* operation) const;

    sqlite3* connection_;
    sqlite3_stmt* statement_ = nullptr;
};

} // namespace qovane::service
