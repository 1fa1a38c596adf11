/*
 * Builds the "|"-separated route and adapter listing lines from row structs, and reads them back
 * field by field to find the MAC of the adapter whose gateway matches the first route's next hop.
 */
#include "core/text/PlatformListings.h"

#include "core/text/TextTools.h"

namespace qovane {

QString listingAddress(const QString& dottedAddress) {
    const QStringList bytes = dottedAddress.split(QLatin1Char('.'));
    // An empty gateway, or any text without exactly four dot-separated parts, is returned
    // untouched.
    if (bytes.size() != 4)
        return dottedAddress;
    QStringList padded;
    for (const QString& byte : bytes)
        padded.append(byte.rightJustified(3, QLatin1Char(' ')));
    return padded.join(QLatin1Char('.'));
}

QString listingMac(const QByteArray& hardwareAddress) {
    if (hardwareAddress.isEmpty())
        return QStringLiteral("00-00-00-00-00-00");
    return QString::fromLatin1(hardwareAddress.toHex('-').toUpper());
}

QString routeListingLine(const RouteListingRow& row) {
    return QStringList{listingAddress(row.destination),     listingAddress(row.mask),   listingAddress(row.nextHop),
                       QString::number(row.interfaceIndex), QString::number(row.type),  QString::number(row.age),
                       QString::number(row.protocol),       QString::number(row.metric)}
        .join(QLatin1Char('|'));
}

QString adapterListingLine(const AdapterListingRow& row) {
    return QStringList{QString::number(row.index),      QString::number(row.type),
                       listingMac(row.hardwareAddress), QString::number(row.dhcpEnabled ? 1 : 0),
                       listingAddress(row.gateway),     row.name}
        .join(QLatin1Char('|'));
}

namespace {

// An adapter without a gateway leaves its field empty, so fields are counted with the empty
// ones: skipping them would read the adapter's name as its gateway.
QString listingField(const QString& line, qsizetype index) {
    const QStringList fields = line.split(QLatin1Char('|'));
    // A missing field reads as empty text rather than failing.
    return index < fields.size() ? stripSpaces(fields.at(index)) : QString();
}

} // namespace

QString gatewayAdapterMac(const QStringList& routeListing, const QStringList& adapterListing) {
    if (routeListing.isEmpty())
        return {};
    // The next hop is route field 2; in an adapter line field 4 is the gateway and field 2 the
    // MAC, all stripped of padding so they compare as plain dotted text.
    const QString gateway = listingField(routeListing.first(), 2);
    if (gateway.isEmpty())
        return {};
    for (const QString& line : adapterListing) {
        if (listingField(line, 4) == gateway)
            return listingField(line, 2);
    }
    return {};
}

} // namespace qovane
