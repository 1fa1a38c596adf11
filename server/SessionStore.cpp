/*
 * Keeps one row per session id in the sessions table and answers three questions about it: which
 * sessions of an account are live, their total online time, and the full list. Both writers build
 * the row with bindReport and upsert it. Whichever of a status report or a session end arrives
 * first creates the row, and later ones update it. Each method holds the database lock from
 * prepare until its statement is finalized.
 */
#include "server/SessionStore.h"

#include <algorithm>

namespace qovane::service {
namespace {

// Parameters 1 to 10 follow the column order both upserts list. The start is now minus the online
// time, clamped so it never falls after now or before zero: at now 100000 with onlineMs 30000 it
// is 70000, and with onlineMs -5 it is 100000.
void bindReport(SqliteStatement& statement, const SessionReport& report, qint64 nowMs) {
    const qint64 onlineMs = std::clamp<qint64>(report.onlineMs, 0, nowMs);
    statement.bind(1, report.uniqueId).bind(2, report.account).bind(3, report.serverAddress);
    statement.bind(4, report.peerAddress).bind(5, report.clientAddress).bind(6, nowMs - onlineMs).bind(7, nowMs);
    statement.bind(8, std::max<qint64>(report.bytesSent, 0)).bind(9, std::max<qint64>(report.bytesReceived, 0));
    statement.bind(10, onlineMs);
}

} // namespace

void SessionStore::recordReport(const SessionReport& report, qint64 nowMs) {
    // Declared before the statement, so the statement is finalized before the lock is released.
    auto guard = database_.lock();
    // started_at and ended_at are missing from the update list, so the start stays that of the
    // first report and an ended row keeps its end.
    SqliteStatement upsert = database_.prepare(
        "INSERT INTO sessions (unique_id, account, server_address, peer_address, client_address, started_at,"
        " last_report_at, bytes_sent, bytes_received, online_ms) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)"
        " ON CONFLICT (unique_id) DO UPDATE SET account = excluded.account,"
        " server_address = excluded.server_address, peer_address = excluded.peer_address,"
        " client_address = excluded.client_address, last_report_at = excluded.last_report_at,"
        " bytes_sent = excluded.bytes_sent, bytes_received = excluded.bytes_received,"
        " online_ms = excluded.online_ms");
    bindReport(upsert, report, nowMs);
    upsert.run();
}

void SessionStore::close(const SessionReport& report, qint64 nowMs) {
    auto guard = database_.lock();
    // ended_at takes ?7, the same now as last_report_at. peer_address is written only on insert
    // and is left out of the update, so the address the reports recorded is not overwritten.
    SqliteStatement upsert = database_.prepare(
        "INSERT INTO sessions (unique_id, account, server_address, peer_address, client_address, started_at,"
        " last_report_at, bytes_sent, bytes_received, online_ms, ended_at)"
        " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?7)"
        " ON CONFLICT (unique_id) DO UPDATE SET account = excluded.account,"
        " server_address = excluded.server_address, client_address = excluded.client_address,"
        " last_report_at = excluded.last_report_at, ended_at = excluded.ended_at,"
        " bytes_sent = excluded.bytes_sent, bytes_received = excluded.bytes_received,"
        " online_ms = excluded.online_ms");
    bindReport(upsert, report, nowMs);
    upsert.run();
}

int SessionStore::countOnline(const QString& account, qint64 sinceMs) {
    auto guard = database_.lock();
    SqliteStatement count = database_.prepare(
        "SELECT COUNT(*) FROM sessions WHERE account = ?1 AND ended_at IS NULL AND last_report_at >= ?2");
    count.bind(1, account).bind(2, sinceMs);
    count.step();
    return int(count.integer(0));
}

qint64 SessionStore::usedOnlineMs(const QString& account) {
    auto guard = database_.lock();
    // COALESCE makes an account with no sessions answer 0 rather than NULL.
    SqliteStatement sum = database_.prepare("SELECT COALESCE(SUM(online_ms), 0) FROM sessions WHERE account = ?1");
    sum.bind(1, account);
    sum.step();
    return sum.integer(0);
}

QList<SessionRecord> SessionStore::all() {
    auto guard = database_.lock();
    SqliteStatement select =
        database_.prepare("SELECT unique_id, account, server_address, started_at, ended_at, bytes_sent,"
                          " bytes_received FROM sessions ORDER BY rowid");
    QList<SessionRecord> sessions;
    while (select.step()) {
        // A NULL ended_at, meaning the session is still open, is turned into -1.
        sessions.append({select.text(0), select.text(1), select.text(2), select.integer(3),
                         select.isNull(4) ? -1 : select.integer(4), select.integer(5), select.integer(6)});
    }
    return sessions;
}

} // namespace qovane::service
