/*
 * Keeps top-up cards in the cards table. Each call takes the database lock and prepares and runs
 * one statement. add and markUsed read their outcome from the statement's changed-row count
 * instead of checking the row first.
 */
#include "server/CardStore.h"

namespace qovane::service {
namespace {

const QString dateFormat = QStringLiteral("yyyy-MM-dd");

} // namespace

bool CardStore::add(const QString& id, const QString& password, int days, const QDate& expires) {
    // Hashing happens before the lock is taken, so other database users are not held up while it
    // runs.
    const PasswordRecord record = hashPassword(password);
    auto guard = database_.lock();
    // ON CONFLICT DO NOTHING turns a taken id into zero changed rows, which add reports as false.
    SqliteStatement insert =
        database_.prepare("INSERT INTO cards (id, password_hash, password_salt, password_iterations, days, expires)"
                          " VALUES (?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT (id) DO NOTHING");
    insert.bind(1, id).bind(2, record.hashHex).bind(3, record.saltHex).bind(4, record.iterations).bind(5, days);
    if (expires.isValid())
        insert.bind(6, expires.toString(dateFormat));
    else
        insert.bindNull(6);
    insert.run();
    return database_.changes() == 1;
}

std::optional<Card> CardStore::find(const QString& id) {
    auto guard = database_.lock();
    SqliteStatement select = database_.prepare("SELECT id, password_hash, password_salt, password_iterations, days, "
                                               "expires, used_by FROM cards WHERE id = ?1");
    select.bind(1, id);
    if (!select.step())
        return std::nullopt;
    Card card;
    card.id = select.text(0);
    // The hash, salt and iteration count are kept in separate columns and rebuilt here into one
    // record.
    card.password = {select.text(1), select.text(2), int(select.integer(3))};
    card.days = int(select.integer(4));
    if (!select.isNull(5))
        card.expires = QDate::fromString(select.text(5), dateFormat);
    // Only whether used_by is set is read; the account name and time of use are not loaded.
    card.used = !select.isNull(6);
    return card;
}

bool CardStore::markUsed(const QString& id, const QString& account, qint64 nowMs) {
    auto guard = database_.lock();
    SqliteStatement update =
        database_.prepare("UPDATE cards SET used_by = ?2, used_at = ?3 WHERE id = ?1 AND used_by IS NULL");
    update.bind(1, id).bind(2, account).bind(3, nowMs);
    update.run();
    return database_.changes() == 1;
}

} // namespace qovane::service
