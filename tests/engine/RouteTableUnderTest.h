#pragma once

#include "core/ports/RouteAddress.h"
#include "core/ports/RouteTable.h"

#include <QString>

#include <memory>
#include <ostream>
#include <vector>

namespace qovane {

// A routing table for the route tests together with what they need to know and check about
// it, so the same tests run on the emulation and on a real, isolated system. It starts with
// one LAN interface that has a default route through its gateway, which is also among the
// neighbours.
class RouteTableUnderTest {
public:
    virtual ~RouteTableUnderTest() = default;

    virtual RouteTable& table() = 0;

    virtual QString lanGateway() const = 0;
    virtual QString lanAddress() const = 0;
    virtual quint32 lanInterface() const = 0;

    // A route of a second interface, as another VPN or program adds one, never by the client.
    virtual void addForeignRoute(const QString& destination, const QString& mask) = 0;
    virtual quint32 foreignInterface() const = 0;

    // Read past the port under test, so that a fault there cannot hide itself.
    virtual std::vector<ForwardRow> allRoutes() const = 0;

    // False when this system's tables cannot be made unreadable.
    virtual bool makeTablesUnreadable() = 0;
    // Whether a route keeps the type it was created with; Linux derives it from the next hop.
    virtual bool keepsRouteType() const { return true; }

    std::vector<ForwardRow> routesTo(const QString& destination) const {
        std::vector<ForwardRow> found;
        for (const ForwardRow& row : allRoutes()) {
            if (row.destination == routeValueFromText(destination))
                found.push_back(row);
        }
        return found;
    }

    std::vector<ForwardRow> defaultRoutes() const {
        std::vector<ForwardRow> found;
        for (const ForwardRow& row : routesTo(QStringLiteral("0.0.0.0"))) {
            if (row.mask == 0)
                found.push_back(row);
        }
        return found;
    }
};

std::unique_ptr<RouteTableUnderTest> makeRouteTableUnderTest();

// Failure messages show routes in dotted form.
inline void PrintTo(const ForwardRow& row, std::ostream* out) {
    *out << routeValueToText(row.destination).toStdString() << '/' << routeValueToText(row.mask).toStdString()
         << " via " << routeValueToText(row.nextHop).toStdString() << " if " << row.interfaceIndex << " type "
         << row.type << " proto " << row.protocol << " metric " << row.metric1;
}

} // namespace qovane
