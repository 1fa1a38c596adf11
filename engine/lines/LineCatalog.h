#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace qovane {

struct SessionState;

// The service's list of VPN lines: regions in document order, each with its named lines.
// Never changed once built: a new download makes a new catalogue, so whoever still holds the
// old one (a latency worker, a tree being rebuilt) keeps reading a consistent list.
//
// Names are looked up without regard to letter case, and a name that occurs more than once
// always finds its first occurrence.
class LineCatalog {
public:
    // Reads the INI-like answer of the line-list requests. Nothing in it is an error: text that
    // is not a catalogue (an error page, say) simply yields no regions.
    static std::shared_ptr<const LineCatalog> parse(const QString& text);

    // Every region header, repeats included, in document order.
    QStringList regions() const { return regionNames_; }
    int regionCount() const { return int(regions_.size()); }
    // Entries listed over all regions, empty-valued and nameless ones included.
    int lineCount() const { return lineCount_; }

    // The line names of the first region of that name, in document order, with the names whose
    // value is empty and the empty names of entries without "="; empty for an unknown region.
    QStringList linesOf(const QString& region) const;
    // Parallel to linesOf: for each listed name, the value lineValue answers for it, so a
    // repeated name carries the value of its first entry.
    QStringList lineValuesOf(const QString& region) const;
    // The value of the first entry of that name in the first region of that name; empty when
    // either does not exist.
    QString lineValue(const QString& region, const QString& line) const;

private:
    // Not QHash: Qt 6.4 hashes seeded keys about twenty times slower than the unseeded hash
    // behind std::hash<QString>, and the names come from the service, not from an attacker.
    using FirstIndex = std::unordered_map<QString, qsizetype>; // case-folded name -> first index

    // A region's name index is built the first time one of its lines is looked up: a user
    // opens a few of the regions, and folding and indexing every name at load took most of
    // the load's time. The once-flag makes that first lookup safe from any thread.
    struct Region {
        QStringList names;
        QStringList listedValues; // as written, a repeated name with its own value
        mutable std::once_flag indexed;
        mutable QStringList values;
        mutable FirstIndex firstByFoldedName;
    };

    LineCatalog() = default;
    void takeLine(QStringView line);
    void addRegion(const QString& name);
    void addLine(const QString& name, const QString& value);
    const Region* findRegion(const QString& name) const;
    static const Region& indexed(const Region& region);

    QStringList regionNames_;
    std::deque<Region> regions_; // a deque: a region, holding a once-flag, never moves
    FirstIndex firstRegionByFoldedName_;
    int lineCount_ = 0;
};

// Makes the catalogue read from the text the session's line list, replacing the previous one.
void loadCatalog(SessionState& state, const QString& text);

} // namespace qovane
