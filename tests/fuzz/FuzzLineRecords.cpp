// The line rows built from a line catalogue as the service sends it. Whatever the text: a
// region gives one row per listed line with a value, each under its listed name; no field is
// longer than the value it came from or still holds the delimiter it was cut at, and the line
// address is a byte text; and a row written back the way the service writes a line value reads
// back as the same row once the fields that would shift the others are present.

#include "engine/lines/LineCatalog.h"
#include "engine/lines/LineRecord.h"
#include "protocol/Scramble.h"
#include "tests/fuzz/FuzzCheck.h"

#include <QSet>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace {

using qovane::LineRecord;

const qovane::ScrambleConstants constants;

// "ADDRESS,ONLINE RATE,MARK,L2TP|MODE,MODE KEY" with the address scrambled.
QString serviceValue(const LineRecord& record) {
    return qovane::scrambleLineAddress(record.ip, constants) + u',' + record.onlinerate + u',' + record.marknum + u',' +
           record.l2tpstatus + u'|' + record.mode + u',' + record.modekey;
}

bool writesBackUnshifted(const LineRecord& record) {
    return !record.ip.isEmpty() && !record.onlinerate.isEmpty() && !record.marknum.isEmpty() &&
           !record.l2tpstatus.isEmpty();
}

bool isByteText(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() > 0xFF)
            return false;
    return true;
}

void checkRecord(const LineRecord& record, const QString& value) {
    FUZZ_CHECK(isByteText(record.ip));
    FUZZ_CHECK(record.ip.size() <= value.size());
    for (const QString* field :
         {&record.onlinerate, &record.marknum, &record.l2tpstatus, &record.mode, &record.modekey}) {
        FUZZ_CHECK(field->size() <= value.size());
        FUZZ_CHECK(!field->contains(u','));
    }
    FUZZ_CHECK(!record.l2tpstatus.contains(u'|') && !record.mode.contains(u'|'));
    if (writesBackUnshifted(record))
        FUZZ_CHECK(qovane::buildLineRecord(record.name, serviceValue(record), constants) == record);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto catalog = qovane::LineCatalog::parse(text);
    // A repeated header (in any letter case) names its first region again; each region is
    // checked once, so a text of many repeats stays linear.
    QSet<QString> seen;
    for (const QString& region : catalog->regions()) {
        const QString folded = region.toCaseFolded();
        if (seen.contains(folded))
            continue;
        seen.insert(folded);
        const QStringList names = catalog->linesOf(region);
        const QStringList values = catalog->lineValuesOf(region);
        const QList<LineRecord> records = qovane::buildRegionRecords(*catalog, region, constants);
        qsizetype next = 0;
        for (qsizetype i = 0; i < names.size(); ++i) {
            if (values.at(i).isEmpty())
                continue;
            FUZZ_CHECK(next < records.size());
            FUZZ_CHECK(records.at(next).name == names.at(i));
            checkRecord(records.at(next), values.at(i));
            ++next;
        }
        FUZZ_CHECK(next == records.size());
    }
    return 0;
}
