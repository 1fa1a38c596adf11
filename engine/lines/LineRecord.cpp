/*
 * Turns catalogue entries into line-tree records. Each non-empty value is cut into comma fields,
 * and a region's parallel name and value lists become one record per entry that has a value.
 */
#include "engine/lines/LineRecord.h"

#include "core/text/TextTools.h"
#include "engine/lines/LineCatalog.h"

namespace qovane {

std::optional<LineRecord> buildLineRecord(const QString& name, const QString& value,
                                          const ScrambleConstants& constants) {
    if (value.isEmpty())
        return std::nullopt;
    // Example: "a,b,c,d|e,f" gives ip from a, onlinerate b, marknum c, l2tpstatus d, mode e and
    // modekey f; delay and losttimes keep their defaults.
    const QStringList fields = splitText(value, QStringLiteral(","), 5);
    const QStringList kind = splitText(fields.at(3), QStringLiteral("|"), 5);
    LineRecord record;
    record.ip = unscrambleLineAddress(fields.at(0), constants);
    record.name = name;
    record.onlinerate = fields.at(1);
    record.marknum = fields.at(2);
    record.l2tpstatus = kind.at(0);
    record.mode = kind.at(1);
    record.modekey = fields.at(4);
    return record;
}

QList<LineRecord> buildRegionRecords(const LineCatalog& catalog, const QString& region,
                                     const ScrambleConstants& constants) {
    const QStringList names = catalog.linesOf(region);
    const QStringList values = catalog.lineValuesOf(region);
    QList<LineRecord> records;
    records.reserve(names.size());
    // Entries with empty values are skipped, so there can be fewer records than names.
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (std::optional<LineRecord> record = buildLineRecord(names.at(i), values.at(i), constants))
            records.append(std::move(*record));
    }
    return records;
}

} // namespace qovane
