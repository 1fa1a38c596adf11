#pragma once

#include "core/ports/RouteTable.h"

#include <QString>

#include <optional>
#include <vector>

namespace qovane {

class Ipv6Guard;
class NetworkJournal;

// The routes a VPN connection that uses the remote default gateway brings: every IPv4 packet
// goes through the tunnel, except those to the line's server itself, which keep the path they
// had (a host route through the local gateway), so the tunnel never carries itself. The tunnel
// takes the two halves of the address space rather than the default route, so the default
// route the client and the lockout look at stays the machine's own, and is there again the
// moment the tunnel goes. The tunnels carry no IPv6, so IPv6 is blocked while one is up, lest
// it leave with the machine's real address. Changes are journalled before they are made.
class TunnelRoutes {
public:
    TunnelRoutes(RouteTable& routes, NetworkJournal* journal, Ipv6Guard* ipv6)
        : routes_(routes), journal_(journal), ipv6_(ipv6) {}

    // serverAddress is the dotted address the tunnel was dialled to. False when the tunnel
    // interface is not known to the table.
    bool linkUp(const QString& interfaceName, const QString& serverAddress);
    // Gives back what linkUp added for this interface; routes through the tunnel have left with
    // it already, and what is left is removed.
    void linkDown(const QString& interfaceName);

private:
    struct Added {
        QString interfaceName;
        std::vector<ForwardRow> rows;
    };

    void add(const ForwardRow& row, Added& added);

    RouteTable& routes_;
    NetworkJournal* journal_;
    Ipv6Guard* ipv6_;
    std::vector<Added> sessions_;
};

// The route the table uses for the destination: longest prefix first, then lowest metric; a
// route through skippedInterface does not count. Nothing when no route leads there.
std::optional<ForwardRow> routeTowards(const std::vector<ForwardRow>& table, quint32 destination,
                                       quint32 skippedInterface = 0);

} // namespace qovane
