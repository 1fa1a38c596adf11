/*
 * Holders are a set of names, so a repeated hold counts once, and only the last release unblocks.
 */
#include "helper/Ipv6Holds.h"

namespace qovane {

bool Ipv6Holds::hold(const QString& holder) {
    holders_.insert(holder);
    return machine_.block();
}

bool Ipv6Holds::release(const QString& holder) {
    holders_.erase(holder);
    if (!holders_.empty())
        return true;
    return machine_.unblock();
}

} // namespace qovane
