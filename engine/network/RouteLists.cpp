#include "engine/network/RouteLists.h"

namespace qovane {

void Tmyrouters::set(int index, const Tmyrouter& entry) {
    if (index < 0 || index >= length)
        return;
    entries_[std::size_t(index)] = entry;
    if (entry.isUsed() && index >= filledEnd_)
        filledEnd_ = index + 1;
}

void Tmyrouters::clearDestinations() {
    for (int i = 0; i < filledEnd_; ++i)
        entries_[std::size_t(i)].destionation.clear();
    filledEnd_ = 0;
}

std::vector<Tmyrouter> Tmyrouters::usedEntries() const {
    std::vector<Tmyrouter> used;
    for (int i = 0; i < filledEnd_; ++i) {
        if (entries_[std::size_t(i)].isUsed())
            used.push_back(entries_[std::size_t(i)]);
    }
    return used;
}

} // namespace qovane
