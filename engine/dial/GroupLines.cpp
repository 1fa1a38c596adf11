/*
 * Chooses a dial target from a group selector. splitListItems cuts the selector into alternatives
 * on "&" and each alternative into tokens on "|". groupCandidates walks every region's lines in
 * the catalogue and adds a line once for each alternative whose tokens all occur in its name.
 * pickGroupMember then draws one of these candidates.
 */
#include "engine/dial/GroupLines.h"

#include "core/text/TextTools.h"
#include "engine/common/FlowError.h"
#include "engine/lines/LineCatalog.h"
#include "engine/lines/LineRecord.h"

namespace qovane {
namespace {

bool isBlank(QChar c) {
    // Every code unit up to and including the space counts as blank, so tabs and line breaks also
    // end an item.
    return c.unicode() <= u' ';
}

// From the opening quote at `at`; leaves `at` after the closing quote (or at the end).
QString quotedItem(const QString& text, qsizetype& at) {
    QString item;
    // Skips the opening quote; an unterminated quote takes the rest of the text.
    ++at;
    while (at < text.size()) {
        if (text.at(at) == u'"') {
            // A doubled quote is kept as one: the text "a""b" in quotes gives a"b.
            if (at + 1 < text.size() && text.at(at + 1) == u'"') {
                item += u'"';
                at += 2;
                continue;
            }
            ++at;
            break;
        }
        item += text.at(at++);
    }
    return item;
}

bool matchesAlternative(const QString& lineName, const QStringList& tokens) {
    for (const QString& token : tokens) {
        if (!lineName.contains(token))
            return false;
    }
    return true;
}

} // namespace

QStringList splitListItems(const QString& text, QChar separator) {
    QStringList items;
    qsizetype at = 0;
    const auto skipBlanks = [&] {
        while (at < text.size() && isBlank(text.at(at)))
            ++at;
    };
    skipBlanks();
    while (at < text.size()) {
        if (text.at(at) == u'"') {
            items.append(quotedItem(text, at));
        } else {
            const qsizetype start = at;
            // With "a,,b", the second comma stops this loop at once, so an empty item is appended
            // between "a" and "b".
            while (at < text.size() && !isBlank(text.at(at)) && text.at(at) != separator)
                ++at;
            items.append(text.mid(start, at - start));
        }
        skipBlanks();
        if (at < text.size() && text.at(at) == separator) {
            // "a,b," gives a, b and an empty item; without this branch the trailing separator
            // would add nothing.
            if (at + 1 == text.size())
                items.append(QString());
            ++at;
            skipBlanks();
        }
    }
    return items;
}

QList<DialTarget> groupCandidates(const LineCatalog& catalog, const QString& modekey,
                                  const ScrambleConstants& constants) {
    QList<QStringList> alternatives;
    // "HK|BGP&JP" gives the alternatives [HK, BGP] and [JP].
    for (const QString& alternative : splitListItems(modekey, u'&'))
        alternatives.append(splitListItems(alternative, u'|'));

    QList<DialTarget> candidates;
    for (const QString& region : catalog.regions()) {
        for (const QString& name : catalog.linesOf(region)) {
            const std::optional<LineRecord> line = buildLineRecord(name, catalog.lineValue(region, name), constants);
            // Lines whose record cannot be built and lines of mode 2 are skipped.
            if (!line || wholeNumber(line->mode) == 2)
                continue;
            for (const QStringList& tokens : alternatives) {
                if (!matchesAlternative(name, tokens))
                    continue;
                // Joined and cut again the way the service's own lists are, so a member with an
                // empty field reads the same as it would anywhere else.
                const QStringList parts =
                    splitText(line->ip + u',' + line->marknum + u',' + line->l2tpstatus, QStringLiteral(","), 5);
                candidates.append({parts.at(0), parts.at(1), parts.at(2)});
            }
        }
    }
    return candidates;
}

DialTarget pickGroupMember(const LineCatalog& catalog, const QString& modekey, const ScrambleConstants& constants,
                           const std::function<int(int count)>& randomIndex) {
    const QList<DialTarget> candidates = groupCandidates(catalog, modekey, constants);
    if (candidates.isEmpty())
        throw FlowError{QStringLiteral("List index out of bounds (0)")};
    // randomIndex must answer from 0 to count - 1; for three candidates, 0, 1 or 2.
    return candidates.at(randomIndex(int(candidates.size())));
}

} // namespace qovane
