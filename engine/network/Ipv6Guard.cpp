/*
 * Keeps a set of reasons, so only the first hold blocks IPv6 and only the last release unblocks
 * it.
 */
#include "engine/network/Ipv6Guard.h"

#include "core/ports/Ipv6Blocker.h"
#include "engine/network/NetworkJournal.h"

namespace qovane {

void Ipv6Guard::hold(Reason reason) {
    const bool first = reasons_.empty();
    reasons_.insert(reason);
    if (!first)
        return;
    if (journal_)
        journal_->recordIpv6Blocked();
    // The journal entry is dropped only when blocking failed and IPv6 is not blocked anyway.
    if (!blocker_.block() && journal_ && !blocker_.blocked())
        journal_->forgetIpv6Blocked();
}

void Ipv6Guard::release(Reason reason) {
    if (reasons_.erase(reason) == 0 || !reasons_.empty())
        return;
    if (blocker_.unblock() && journal_)
        journal_->forgetIpv6Blocked();
}

} // namespace qovane
