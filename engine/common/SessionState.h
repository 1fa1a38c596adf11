#pragma once

#include <QDateTime>
#include <QLatin1String>
#include <QString>

#include <atomic>
#include <memory>

namespace qovane {

class LineCatalog;

// Settings that several subsystems read are mirrored as the texts "2" (on) and "1" (off) and
// compared with exactly those texts, so that an unset mirror (empty) counts as neither.
namespace flag {
inline constexpr QLatin1String on{"2"};
inline constexpr QLatin1String off{"1"};
inline QLatin1String of(bool value) {
    return value ? on : off;
}
inline bool isOn(const QString& mirror) {
    return mirror == on;
}
} // namespace flag

// Identity of one row of the line tree; rows keep their identity while they exist, so a
// remembered row that was removed is simply not found again. 0 refers to no row.
using LineNodeRef = quint64;
inline constexpr LineNodeRef noLineNode = 0;

// The process-wide variables through which sign-in, line browser, connection engine, network
// configuration and supervision talk to each other. One instance lives as long as the main
// window and is changed on the interface thread only (latencyTestRunning excepted, which the
// latency workers read).
//
// The dial-up connection, its statistics and the entry editor are not kept here: they are the
// Dialer adapter, which the main window owns and hands to the connection engine.
struct SessionState {
    // Interface language: 1 Simplified Chinese, 2 English, 3 Traditional Chinese; 0 until the
    // sign-in window sets it, which reads as Simplified.
    int languageMode = 0;

    // Sign-in results.
    bool loginSucceeded = false;
    QString accountUserName;
    QString accountPassword;
    QString accountInfoText;
    QString userDigest;
    QString passwordDigest;
    QString viewToken;
    QString checkSeedA;
    QString checkSeedB;

    // Service endpoints (host:port) and what the network check announced.
    QString mainHost;
    QString fallbackHost;
    QString publicIp;
    QString bypassHostIp;
    QString latestVersion;
    QString updateMode;
    QString downloadUrl;
    QString updateChoice;
    int versionCheckCount = 0;
    QString statusReportInterval; // milliseconds, as the service sent it
    QString registerUrl;
    QString topUpUrl;
    QString changePasswordUrl;

    // The line list, replaced whole on every download; readers may keep the old one alive.
    std::shared_ptr<const LineCatalog> lineCatalog;
    LineNodeRef selectedLineNode = noLineNode;
    LineNodeRef rotationNode = noLineNode;
    std::atomic<bool> latencyTestRunning{false};

    // The connection.
    bool vpnConnected = false;
    bool statusReportOff = true;
    QDateTime connectStartTime;
    QString sessionUniqueId;
    QString dialEntryName;
    QString dialServerAddress;
    QString dialUserName;
    QString dialPassword;
    QString dialMarknum; // how the dialled line's credentials were obtained
    quint64 rasConnHandle = 0;

    // Which route sets are installed in the system route table; for routerlistdefApplied,
    // that the lockout has taken the default routes away.
    bool routerlist2Applied = false;
    bool routerlistdefApplied = false;
    bool routerlistipApplied = false;
    bool routerlistdnsApplied = false;

    // DNS: "1" while the local servers are in force, "2" once VPN servers replaced them.
    QString localDnsState;
    QString localDnsServers;
    QString localDnsKind;
    QString localAdapterKey;
    QString dnsPresetIndex;
    QString dnsPresetValue;

    // Mirrors of the session settings panel ("2" on, "1" off; intervals in seconds).
    QString autoChangeIpEnabled;
    QString autoChangeIpInterval;
    QString cacheCleanEnabled;
    QString hotkeyEnabled;
    QString hotkeyName;
    int hotkeyId = 0;
    QString redialEnabled;
    QString redialInterval;
    QString lockoutEnabled;
    QString minimizeAfterConnect;

    // "2" while the one-shot start-up sequence is still due.
    QString mainShowPending;
    // The program's folder, with a trailing separator.
    QString appDir;
};

} // namespace qovane
