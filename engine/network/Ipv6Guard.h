#pragma once

#include <set>

namespace qovane {

class Ipv6Blocker;
class NetworkJournal;

// Keeps IPv6 blocked while any reason for it holds: a tunnel that carries only IPv4 is up, or
// the lockout keeps the machine off the internet. The block is journalled before it is made,
// so a run that dies with it in place has it lifted by the next start.
class Ipv6Guard {
public:
    enum class Reason { tunnel, lockout };

    Ipv6Guard(Ipv6Blocker& blocker, NetworkJournal* journal) : blocker_(blocker), journal_(journal) {}

    void hold(Reason reason);
    void release(Reason reason);
    bool holds(Reason reason) const { return reasons_.count(reason) != 0; }

private:
    Ipv6Blocker& blocker_;
    NetworkJournal* journal_;
    std::set<Reason> reasons_;
};

} // namespace qovane
