#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace qovane {

// The text listings made from the route and adapter tables. Fields are separated by "|";
// addresses are written byte by byte, each byte right-aligned in three characters
// ("192.168.  1.  1"), so they must go through stripSpaces before they are compared with
// plain dotted addresses.

// A dotted IPv4 address in listing form; text that is not a dotted address stays as it is.
QString listingAddress(const QString& dottedAddress);

// "00-1A-2B-3C-4D-5E"; "00-00-00-00-00-00" for an adapter without a hardware address.
QString listingMac(const QByteArray& hardwareAddress);

struct RouteListingRow {
    QString destination;
    QString mask;
    QString nextHop;
    quint32 interfaceIndex = 0;
    quint32 type = 0;
    quint32 age = 0;
    quint32 protocol = 0;
    quint32 metric = 0;
};
// destination|mask|next hop|interface index|type|age|protocol|metric
QString routeListingLine(const RouteListingRow& row);

struct AdapterListingRow {
    quint32 index = 0;
    quint32 type = 0;
    QByteArray hardwareAddress;
    bool dhcpEnabled = false;
    QString gateway;
    QString name;
};
// index|type|MAC|DHCP flag|gateway|name
QString adapterListingLine(const AdapterListingRow& row);

// The MAC of the first adapter whose gateway is the next hop of the first route (the default
// gateway when the table starts with the default route); empty when no adapter matches.
QString gatewayAdapterMac(const QStringList& routeListing, const QStringList& adapterListing);

} // namespace qovane
