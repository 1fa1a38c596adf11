/*
 * Implements the fixed-length route list: filledEnd_ marks one past the highest index set to a
 * used entry since the last clearing, so clearing and listing stop there.
 */
#include "engine/network/RouteLists.h"

namespace qovane {

void RouteList::set(int index, const RouteEntry& entry) {
    if (index < 0 || index >= length)
        return;
    entries_[std::size_t(index)] = entry;
    // The mark only grows here, so set(5, used) makes it 6 even if entry 7 was written empty.
    if (entry.isUsed() && index >= filledEnd_)
        filledEnd_ = index + 1;
}

void RouteList::clearDestinations() {
    for (int i = 0; i < filledEnd_; ++i)
        entries_[std::size_t(i)].destination.clear();
    filledEnd_ = 0;
}

std::vector<RouteEntry> RouteList::usedEntries() const {
    std::vector<RouteEntry> used;
    for (int i = 0; i < filledEnd_; ++i) {
        if (entries_[std::size_t(i)].isUsed())
            used.push_back(entries_[std::size_t(i)]);
    }
    return used;
}

} // namespace qovane
