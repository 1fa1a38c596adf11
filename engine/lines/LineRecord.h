#pragma once

#include "protocol/Scramble.h"

#include <QList>
#include <QString>

#include <optional>

namespace qovane {

class LineCatalog;

// What one row of the line tree shows and what latency tests update. Built once from the
// catalogue; afterwards only delay and losttimes change.
struct LineRecord {
    QString ip;
    QString name;
    QString delay = QStringLiteral("NA"); // not measured yet
    QString lostpacket;
    QString sendtimes;
    qint32 losttimes = 0;
    QString onlinerate;
    QString l2tpstatus;
    QString marknum;
    QString mode;
    QString modekey;

    bool operator==(const LineRecord&) const = default;
};

// The record of one catalogue line, or nothing for an empty value (such a line is listed but
// gets no row). The value is cut the way the service writes it: an empty field vanishes and
// shifts the later ones, and missing fields stay empty.
std::optional<LineRecord> buildLineRecord(const QString& name, const QString& value,
                                          const ScrambleConstants& constants);

// The rows of the first region of that name, in listing order. A repeated line name gets a row
// for each listing, all with the first entry's value, as looking each name up would give.
QList<LineRecord> buildRegionRecords(const LineCatalog& catalog, const QString& region,
                                     const ScrambleConstants& constants);

} // namespace qovane
