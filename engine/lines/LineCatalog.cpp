#include "engine/lines/LineCatalog.h"

#include "core/text/TextTools.h"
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

bool isRegionHeader(const QString& line) {
    return line.startsWith(u'[') && line.endsWith(u']');
}

} // namespace

std::shared_ptr<const LineCatalog> LineCatalog::parse(const QString& text) {
    // The constructor is private so that nobody can build a catalogue and change it afterwards.
    std::shared_ptr<LineCatalog> catalog(new LineCatalog);
    forEachLine(text, [&catalog](QStringView line) { catalog->takeLine(trimBlanks(line.toString())); });
    return catalog;
}

void LineCatalog::takeLine(const QString& line) {
    if (line.isEmpty() || line.startsWith(u';'))
        return;
    if (isRegionHeader(line)) {
        addRegion(trimBlanks(line.mid(1, line.size() - 2)));
        return;
    }
    if (regions_.empty())
        return; // before the first header: belongs to no region
    const qsizetype equals = line.indexOf(u'=');
    if (equals < 0)
        addLine(QString(), QString());
    else
        addLine(trimBlanks(line.left(equals)), trimBlanks(line.mid(equals + 1)));
}

void LineCatalog::addRegion(const QString& name) {
    firstRegionByFoldedName_.try_emplace(name.toCaseFolded(), qsizetype(regions_.size()));
    regionNames_.append(name);
    regions_.emplace_back();
}

void LineCatalog::addLine(const QString& name, const QString& value) {
    Region& region = regions_.back();
    const auto [first, isFirst] = region.firstByFoldedName.try_emplace(name.toCaseFolded(), region.names.size());
    // Later entries of a name are never found by a lookup, so they carry the first one's value.
    region.values.append(isFirst ? value : region.values.at(first->second));
    region.names.append(name);
    ++lineCount_;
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
    return found ? found->values : QStringList();
}

QString LineCatalog::lineValue(const QString& region, const QString& line) const {
    const Region* found = findRegion(region);
    if (!found)
        return QString();
    const auto entry = found->firstByFoldedName.find(line.toCaseFolded());
    return entry == found->firstByFoldedName.end() ? QString() : found->values.at(entry->second);
}

void loadCatalog(SessionState& state, const QString& text) {
    state.lines.catalog = LineCatalog::parse(text);
}

} // namespace qovane
