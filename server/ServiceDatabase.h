#pragma once

#include "server/SqliteStatement.h"

#include <QString>

#include <mutex>

namespace qovane::service {

// The service's one SQLite connection. Request threads share it, so every use holds lock();
// the lock is recursive so an operation made of several store calls can hold it throughout.
class ServiceDatabase {
public:
    // Opens (creating when missing) the database file and its tables; throws DatabaseError.
    explicit ServiceDatabase(const QString& path);
    ~ServiceDatabase();
    ServiceDatabase(const ServiceDatabase&) = delete;
    ServiceDatabase& operator=(const ServiceDatabase&) = delete;

    [[nodiscard]] std::unique_lock<std::recursive_mutex> lock() { return std::unique_lock(mutex_); }

    // The caller holds lock() while it uses the statement.
    SqliteStatement prepare(const char* sql) { return SqliteStatement(connection_, sql); }

    // Rows changed by the last statement; the caller holds lock().
    qint64 changes() const;

    QString path() const { return path_; }

    // All-or-nothing group of statements; rolled back unless committed.
    class Transaction {
    public:
        explicit Transaction(ServiceDatabase& database);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        void commit();

    private:
        ServiceDatabase& database_;
        std::unique_lock<std::recursive_mutex> lock_;
        bool finished_ = false;
    };

private:
    void executeScript(const char* sql);

    QString path_;
    struct sqlite3* connection_ = nullptr;
    std::recursive_mutex mutex_;
};

} // namespace qovane::service
