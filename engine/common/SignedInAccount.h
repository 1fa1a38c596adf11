#pragma once

#include <QString>

namespace qovane {

// What signing in established about the account.
struct SignedInAccount {
    bool signedIn = false;
    QString userName;
    QString password;
    QString infoText;
    QString userDigest;
    QString passwordDigest;
    QString viewToken;
    QString checkSeedA;
    QString checkSeedB;
};

// Service endpoints (host:port, or scheme://host:port when not plain http) and what the network
// check announced.
struct ServiceAnnouncement {
    QString mainHost;
    QString fallbackHost;
    QString publicIp;
    QString bypassHostIp;
    QString latestVersion;
    QString updateMode;
    QString downloadUrl;
    // The user chose to download the announced version, which ends the sign-in.
    bool downloadChosen = false;
    // Runs of the new-version reminder since it started.
    int reminderTicks = 0;
    QString statusReportIntervalMs; // as the service sent it
    QString registerUrl;
    QString topUpUrl;
    QString changePasswordUrl;
};

} // namespace qovane
