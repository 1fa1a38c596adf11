#pragma once

#include <QString>

#include <vector>

namespace qovane {

// One route the client may write: dotted IPv4 texts. The field name keeps the spelling that
// the rest of the client and its logs know.
struct Tmyrouter {
    QString destionation;
    QString mask;
    QString gateway;

    // Entries without a destination are skipped by every operation.
    bool isUsed() const { return !destionation.isEmpty(); }

    friend bool operator==(const Tmyrouter&, const Tmyrouter&) = default;
};

// A list of fixed length whose entries are all empty at first. It remembers how far entries
// have been filled since the last clearing, so that walking the used entries never visits the
// long empty tail.
class Tmyrouters {
public:
    static constexpr int length = 20000;

    Tmyrouters() : entries_(length) {}

    int size() const { return length; }
    const Tmyrouter& at(int index) const { return entries_.at(std::size_t(index)); }

    // An index outside the list is ignored.
    void set(int index, const Tmyrouter& entry);

    // Only the destinations are cleared, which is enough to make every entry unused.
    void clearDestinations();

    // In index order.
    std::vector<Tmyrouter> usedEntries() const;

private:
    std::vector<Tmyrouter> entries_;
    int filledEnd_ = 0; // no entry at or after this index is used
};

// The route lists of the main window and what their builds found out about the local network.
struct RouteLists {
    Tmyrouters routerlist2;    // entry 0: host route to the bypass address via the local gateway
    Tmyrouters routerlistdef;  // entry 0: the default routes that the lockout deletes
    Tmyrouters routerlistdef2; // entry 0: the default route that the lockout puts back
    Tmyrouters routerlistip;   // entry 0: host route to the dialled line
    Tmyrouters routerlistdns;  // entries 0 and 1: host routes to the local DNS servers

    QString routergwdef;    // local gateway found by the last bypass or default-route build
    QString gwipdef;        // local gateway found by the start-up DNS discovery
    quint32 ifindexdef = 0; // interface on which routergwdef was seen
};

} // namespace qovane
