#include "tests/engine/RouteTableUnderTest.h"

#include "adapters/emulated/EmulatedRouteTable.h"

namespace qovane {
namespace {

const QString foreignName = QStringLiteral("tun9");
const QString foreignAddress = QStringLiteral("203.0.113.9");

class EmulatedUnderTest : public RouteTableUnderTest {
public:
    RouteTable& table() override { return emulation_; }

    QString lanGateway() const override { return QStringLiteral("192.0.2.1"); }
    QString lanAddress() const override { return QStringLiteral("192.0.2.2"); }
    quint32 lanInterface() const override { return EmulatedRouteTable::lanIndex; }

    void addForeignRoute(const QString& destination, const QString& mask) override {
        // A foreignIndex_ of zero means no tunnel adapter has been added yet.
        if (foreignIndex_ == 0) {
            // The adapter brings a default route of its own; keep only the routes asked for.
            foreignIndex_ = emulation_.addVpnAdapter(foreignName, foreignAddress);
            emulation_.removeRows([this](const ForwardRow& row) { return row.interfaceIndex == foreignIndex_; });
        }
        // Each foreign route goes through the tunnel's own address on the tunnel's index with
        // metric 1; type and protocol are both set to 3.
        ForwardRow row;
        row.destination = routeValueFromText(destination);
        row.mask = routeValueFromText(mask);
        row.nextHop = routeValueFromText(foreignAddress);
        row.interfaceIndex = foreignIndex_;
        row.type = 3;
        row.protocol = 3;
        row.metric1 = 1;
        emulation_.addRow(row);
    }

    quint32 foreignInterface() const override { return foreignIndex_; }

    std::vector<ForwardRow> allRoutes() const override { return emulation_.rows(); }

    // Returns true because the emulation can make both the forward and the neighbour table
    // unreadable.
    bool makeTablesUnreadable() override {
        emulation_.setForwardTableReadable(false);
        emulation_.setNeighbourTableReadable(false);
        return true;
    }

private:
    EmulatedRouteTable emulation_ = EmulatedRouteTable::fromScenario(QString());
    quint32 foreignIndex_ = 0;
};

} // namespace

std::unique_ptr<RouteTableUnderTest> makeRouteTableUnderTest() {
    return std::make_unique<EmulatedUnderTest>();
}

} // namespace qovane
