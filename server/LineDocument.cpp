/*
 * Turns the line list into the client's INI text.
 */
#include "server/LineDocument.h"

#include <QStringList>

namespace qovane::service {

QString buildLineDocument(const QList<LineEntry>& lines, const ScrambleConstants& scramble) {
    // Collects each region once, in the order of its first line; an empty list gives an empty
    // document.
    QStringList regions;
    for (const LineEntry& line : lines)
        if (!regions.contains(line.region))
            regions.append(line.region);

    const QString lineEnd = QStringLiteral("\r\n");
    QString document;
    for (const QString& region : regions) {
        document += QLatin1Char('[') + region + QLatin1Char(']') + lineEnd;
        // Each region rescans the whole list, so lines keep their order within the region.
        for (const LineEntry& line : lines) {
            if (line.region != region)
                continue;
            // The L2TP status and the mode share one comma-separated field, joined by "|".
            const QStringList fields{scrambleLineAddress(line.host, scramble), line.rate, line.marknum,
                                     line.l2tpStatus + QLatin1Char('|') + line.mode, line.modeKey};
            document += line.name + QLatin1Char('=') + fields.join(QLatin1Char(',')) + lineEnd;
        }
    }
    return document;
}

} // namespace qovane::service
