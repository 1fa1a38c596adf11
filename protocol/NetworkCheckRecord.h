#pragma once

#include <QString>

namespace qovane {

// The service's answer to the network check, read field by field. The record is cut with
// splitText, so an empty field shifts the later ones to the left, exactly as the service's
// other clients read it; the service always fills every field.
struct NetworkCheckRecord {
    QString publicIp;     // the client's address as the service sees it
    QString bypassHostIp; // gets a host route through the local gateway
    QString latestVersion;
    QString updateMode;
    QString statusReportInterval; // milliseconds
    QString otherHost;            // host:port of the other endpoint
    QString downloadUrl;          // empty when the record has no fourth field
};

NetworkCheckRecord parseNetworkCheckRecord(const QString& answer);

} // namespace qovane
