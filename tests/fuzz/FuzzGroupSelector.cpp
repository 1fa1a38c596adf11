// The selector of a group line (its mode key in the line list) and the members it picks. The
// first line of the input is the selector, the rest a line catalogue. Whatever the selector, its
// items written back quoted, with doubled quotes inside, read back as the same items; an item
// read without quotes holds no blank and no separator; and every member picked comes from a line
// of the catalogue whose name holds every token of one alternative.

#include "engine/common/FlowError.h"
#include "engine/dial/GroupLines.h"
#include "engine/lines/LineCatalog.h"
#include "engine/lines/LineRecord.h"
#include "tests/fuzz/FuzzCheck.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

namespace {

using qovane::splitListItems;

const qovane::ScrambleConstants constants;

QString quotedList(const QStringList& items, QChar separator) {
    QStringList quoted;
    for (QString item : items)
        quoted.append(u'"' + item.replace(u'"', QStringLiteral("\"\"")) + u'"');
    return quoted.join(separator);
}

void checkListRule(const QString& text, QChar separator) {
    const QStringList items = splitListItems(text, separator);
    FUZZ_CHECK(splitListItems(quotedList(items, separator), separator) == items);
    if (text.contains(u'"'))
        return;
    for (const QString& item : items) {
        FUZZ_CHECK(!item.contains(separator));
        for (const QChar c : item)
            FUZZ_CHECK(c.unicode() > u' ');
    }
}

bool matchesSomeAlternative(const QString& name, const QString& selector) {
    for (const QString& alternative : splitListItems(selector, u'&')) {
        bool all = true;
        for (const QString& token : splitListItems(alternative, u'|'))
            all = all && name.contains(token);
        if (all)
            return true;
    }
    return false;
}

// "address,mark,l2tp" of every listed line the selector matches. A member is cut from such a text
// the way the service's lists are, so an empty field shifts the next one into its place.
QStringList matchingLines(const qovane::LineCatalog& catalog, const QString& selector) {
    QStringList lines;
    for (const QString& region : catalog.regions())
        for (const QString& name : catalog.linesOf(region)) {
            const auto record = qovane::buildLineRecord(name, catalog.lineValue(region, name), constants);
            if (record && matchesSomeAlternative(name, selector))
                lines.append(record->ip + u',' + record->marknum + u',' + record->l2tpstatus);
        }
    return lines;
}

bool comesFromOneOf(const qovane::DialTarget& member, const QStringList& lines) {
    for (const QString& line : lines)
        if (line.contains(member.host) && line.contains(member.marknum) && line.contains(member.l2tpstatus))
            return true;
    return false;
}

} // namespace

// Every listed region is searched again for each repeat of its header, so the work grows with
// headers times lines; past two kilobytes that only slows the search.
constexpr std::size_t maxInputSize = 2048;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > maxInputSize)
        return 0;
    const QString input = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype lineEnd = input.indexOf(u'\n');
    const QString selector = lineEnd < 0 ? input : input.left(lineEnd);
    checkListRule(selector, u'&');
    checkListRule(selector, u'|');

    const auto catalog = qovane::LineCatalog::parse(lineEnd < 0 ? QString() : input.mid(lineEnd + 1));
    QList<qovane::DialTarget> members;
    try {
        members = qovane::groupCandidates(*catalog, selector, constants);
    } catch (const qovane::FlowError&) {
        return 0; // a line whose mode is not a whole number, reported to the user
    }
    if (members.isEmpty())
        return 0;
    const QStringList lines = matchingLines(*catalog, selector);
    for (const qovane::DialTarget& member : members)
        FUZZ_CHECK(comesFromOneOf(member, lines));
    return 0;
}
