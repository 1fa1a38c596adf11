// The route and adapter listings made from the machine's tables, and the gateway adapter read
// back out of them: for any tables, the MAC found is the one of the first adapter whose gateway
// is the first route's next hop, as the tables themselves say, and empty when none is.

#include "core/text/PlatformListings.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzInput.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using namespace qovane;

QString dottedAddress(FuzzInput& input) {
    return QStringLiteral("%1.%2.%3.%4").arg(input.byte()).arg(input.byte()).arg(input.byte()).arg(input.byte());
}

// What a Linux interface may be called: up to 15 of these characters.
QString interfaceName(FuzzInput& input) {
    static const QString alphabet = QStringLiteral("0123456789.abcdefghijklmnopqrstuvwxyz-_");
    QString name;
    const int length = 1 + input.byte() % 15;
    for (int i = 0; i < length; ++i)
        name += alphabet.at(input.byte() % alphabet.size());
    return name;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    std::vector<RouteListingRow> routes(input.byte() % 4);
    for (RouteListingRow& route : routes) {
        route.destination = dottedAddress(input);
        route.mask = dottedAddress(input);
        route.nextHop = dottedAddress(input);
        route.interfaceIndex = input.u32();
        route.metric = input.u32();
    }
    std::vector<AdapterListingRow> adapters(input.byte() % 6);
    for (AdapterListingRow& adapter : adapters) {
        adapter.index = input.u32();
        adapter.type = input.byte();
        adapter.hardwareAddress = input.bytes(8);
        adapter.dhcpEnabled = input.byte() % 2 == 1;
        // Only the adapter that carries a default route has a gateway.
        if (input.byte() % 2 == 1)
            adapter.gateway = dottedAddress(input);
        adapter.name = interfaceName(input);
    }

    QStringList routeListing;
    for (const RouteListingRow& route : routes)
        routeListing.append(routeListingLine(route));
    QStringList adapterListing;
    for (const AdapterListingRow& adapter : adapters)
        adapterListing.append(adapterListingLine(adapter));

    QString expected;
    for (const AdapterListingRow& adapter : adapters)
        if (!routes.empty() && adapter.gateway == routes.front().nextHop) {
            expected = listingMac(adapter.hardwareAddress);
            break;
        }
    FUZZ_CHECK(gatewayAdapterMac(routeListing, adapterListing) == expected);
    return 0;
}
