/*
 * Stores and reads the operator's dial-up lines in the lines table of the shared service database.
 * Each call holds the database lock for its whole statement, so calls from several request threads
 * do not interleave. The id column gives the order in which lines come back.
 */
#include "server/LineStore.h"

namespace qovane::service {
namespace {

// Ends in a space so a WHERE or ORDER BY clause can be appended directly; the column order here is
// the index order lineFrom reads.
constexpr const char* selectColumns =
    "SELECT region, name, host, rate, marknum, l2tp_status, mode, mode_key FROM lines ";

LineEntry lineFrom(const SqliteStatement& row) {
    return {row.text(0), row.text(1), row.text(2), row.text(3), row.text(4), row.text(5), row.text(6), row.text(7)};
}

} // namespace

void LineStore::add(const LineEntry& line) {
    auto guard = database_.lock();
    SqliteStatement insert =
        database_.prepare("INSERT INTO lines (region, name, host, rate, marknum, l2tp_status, mode, mode_key)"
                          " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    insert.bind(1, line.region).bind(2, line.name).bind(3, line.host).bind(4, line.rate);
    insert.bind(5, line.marknum).bind(6, line.l2tpStatus).bind(7, line.mode).bind(8, line.modeKey);
    insert.run();
}

QList<LineEntry> LineStore::all() {
    auto guard = database_.lock();
    SqliteStatement select = database_.prepare((std::string(selectColumns) + "ORDER BY id").c_str());
    QList<LineEntry> lines;
    while (select.step())
        lines.append(lineFrom(select));
    return lines;
}

std::optional<LineEntry> LineStore::findByHost(const QString& host) {
    auto guard = database_.lock();
    SqliteStatement select =
        database_.prepare((std::string(selectColumns) + "WHERE host = ?1 ORDER BY id LIMIT 1").c_str());
    select.bind(1, host);
    if (!select.step())
        return std::nullopt;
    return lineFrom(select);
}

} // namespace qovane::service
