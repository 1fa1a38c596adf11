/*
 * Cuts the network check answer on "|", its first two fields on "-", and the fourth field out of
 * its brackets into a NetworkCheckRecord.
 */
#include "protocol/NetworkCheckRecord.h"

#include "core/text/TextTools.h"

namespace qovane {

NetworkCheckRecord parseNetworkCheckRecord(const QString& answer) {
    const QStringList fields = splitText(answer, QStringLiteral("|"), 5);
    const QStringList addresses = splitText(fields.at(0), QStringLiteral("-"), 5);
    const QStringList version = splitText(fields.at(1), QStringLiteral("-"), 5);
    // With "(" at the start, splitText drops the empty leading piece, so piece 0 is the URL plus
    // ")", which the later split on ")" cuts off.
    const QString download = splitText(fields.at(3), QStringLiteral("("), 5).at(0);

    NetworkCheckRecord record;
    record.publicIp = addresses.at(0);
    record.bypassHostIp = addresses.at(1);
    record.latestVersion = version.at(0);
    record.updateMode = version.at(1);
    record.statusReportInterval = version.at(3);
    record.otherHost = fields.at(2);
    record.downloadUrl = splitText(download, QStringLiteral(")"), 5).at(0);
    return record;
}

} // namespace qovane
