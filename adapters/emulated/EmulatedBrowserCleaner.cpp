/*
 * Records each call and answers it by failing_, the list setFailing() keeps.
 */
#include "adapters/emulated/EmulatedBrowserCleaner.h"

namespace qovane {

void EmulatedBrowserCleaner::setFailing(Call call, bool failing) {
    // Removing first keeps each kind in failing_ at most once.
    failing_.removeAll(call);
    if (failing)
        failing_.append(call);
}

bool EmulatedBrowserCleaner::answer(Call call) {
    calls_.append(call);
    return !failing_.contains(call);
}

} // namespace qovane
