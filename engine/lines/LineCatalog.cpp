#include "engine/lines/LineCatalog.h"

#include "engine/common/SessionState.h"

#include <QStringView>

namespace qovane {
namespace {

// Answers may end their lines with CR LF, LF or a lone CR, even mixed within one answer.
template <typename Visit> void forEachLine(const QString& text, Visit visit) {
    const QStringView all(text);
    qsizetype start = 0;
    for (qsizetype at = 0; at < all.size(); ++at) {
        const QChar c = all.at(at);
        if (c != u'\r' && c != u'\n')
            continue;
        visit(all.mid(start, at - start));
        if (c == u'\r' && at + 1 < all.size() && all.at(at + 1) == u'\n')
            ++at;
        start = at + 1;
    }
    if (start < all.size())
        visit(all.mid(start));
}

// The blanks trimBlanks drops, taken off a view so that a line is copied only into the name and
// value it yields.
QStringView withoutBlanks(QStringView text) {
    while (!text.isEmpty() && text.front().unicode() <= 0x20)
        text = text.mid(1);
    while (!text.isEmpty() && text.back().unicode() <= 0x20)
        text.chop(1);
    return text;
}

bool isRegionHeader(QStringView line) {
    return line.startsWith(u'[') && line.endsWith(u']');
}

} // namespace

std::shared_ptr<const LineCatalog> LineCatalog::parse(const QString& text) {
    // The constructor is private so that nobody can build a catalogue and change it afterwards.
    std::shared_ptr<LineCatalog> catalog(new LineCatalog);
    forEachLine(text, [&catalog](QStringView line) { catalog->takeLine(withoutBlanks(line)); });
    return catalog;
}

void LineCatalog::takeLine(QStringView line) {
    if (line.isEmpty() || line.startsWith(u';'))
        return;
    if (isRegionHeader(line)) {
        addRegion(withoutBlanks(line.mid(1, line.size() - 2)).toString());
        return;
    }
    if (regions_.empty())
        return; // before the first header: belongs to no region
    const qsizetype equals = line.indexOf(u'=');
    if (equals < 0)
        addLine(QString(), QString());
    else
        addLine(withoutBlanks(line.left(equals)).toString(), withoutBlanks(line.mid(equals + 1)).toString());
}

void LineCatalog::addRegion(const QString& name) {
    firstRegionByFoldedName_.try_emplace(name.toCaseFolded(), qsizetype(regions_.size()));
    regionNames_.append(name);
    regions_.emplace_back();
}

void LineCatalog::addLine(const QString& name, const QString& value) {
    Region& region = regions_.back();
    region.names.append(name);
    region.listedValues.append(value);
    ++lineCount_;
}

const LineCatalog::Region& LineCatalog::indexed(const Region& region) {
    std::call_once(region.indexed, [&region] {
        region.values.reserve(region.names.size());
        for (qsizetype i = 0; i < region.names.size(); ++i) {
            const auto [first, isFirst] = region.firstByFoldedName.try_emplace(region.names.at(i).toCaseFolded(), i);
            // Later entries of a name are never found by a lookup, so they carry the first one's value.
            region.values.append(isFirst ? region.listedValues.at(i) : region.values.at(first->second));
        }
    });
    return region;
}

const LineCatalog::Region* LineCatalog::findRegion(const QString& name) const {
    const auto found = firstRegionByFoldedName_.find(name.toCaseFolded());
    return found == firstRegionByFoldedName_.end() ? nullptr : &regions_[std::size_t(found->second)];
}

QStringList LineCatalog::linesOf(const QString& region) const {
    const Region* found = findRegion(region);
    return found ? found->names : QStringList();
}

QStringList LineCatalog::lineValuesOf(const QString& region) const {
    const Region* found = findRegion(region);
    return found ? indexed(*found).values : QStringList();
}

QString LineCatalog::lineValue(const QString& region, const QString& line) const {
    const Region* found = findRegion(region);
    if (!found)
        return QString();
    const Region& index = indexed(*found);
    const auto entry = index.firstByFoldedName.find(line.toCaseFolded());
    return entry == index.firstByFoldedName.end() ? QString() : index.values.at(entry->second);
}

void loadCatalog(SessionState& state, const QString& text) {
    state.lines.catalog = LineCatalog::parse(text);
}

} // namespace qovane
