#pragma once

#include "engine/common/SignedInAccount.h"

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

// The line list, replaced whole on every download (readers may keep the old one alive), and
// the rows the user and the rotation are on.
struct LineSelection {
    std::shared_ptr<const LineCatalog> catalog;
    LineNodeRef selectedNode = noLineNode;
    LineNodeRef rotationNode = noLineNode;
    // The latency workers read it from their threads.
    std::atomic<bool> latencyTestRunning{false};
};

// The dial-up session: which line was dialled with which credentials, and since when.
struct DialSession {
    bool connected = false;
    bool statusReportOff = true;
    QDateTime startTime;
    QString sessionId;
    QString entryName;
    QString serverAddress;
    QString userName;
    QString password;
    QString credentialsSource; // how the dialled line's credentials were obtained
    quint64 handle = 0;
};

// Which route sets are installed in the system route table.
struct InstalledRoutes {
    bool bypassRouteAdded = false;
    // The lockout has taken the default routes away.
    bool defaultRoutesRemoved = false;
    bool lineRouteAdded = false;
    bool dnsRoutesAdded = false;
};

// DNS: state "1" while the local servers are in force, "2" once VPN servers replaced them.
struct DnsSessionState {
    QString state;
    QString localServers;
    QString localKind;
    QString localAdapterKey;
    QString presetIndex;
    QString presetServers;
};

// Mirrors of the session settings panel ("2" on, "1" off, empty before the panel is loaded;
// intervals in seconds as typed).
struct PanelMirror {
    QString autoChangeIp;
    QString autoChangeIpSeconds;
    QString cleanBrowserCache;
    QString hotkey;
    QString hotkeyName;
    int hotkeyId = 0;
    QString redial;
    QString redialSeconds;
    QString lockout;
    QString minimizeAfterConnect;
};

// The records through which sign-in, line browser, connection engine, network configuration
// and supervision share what they established. One instance lives as long as the main window
// and is changed on the interface thread only (lines.latencyTestRunning excepted).
//
// The dial-up connection, its statistics and the entry editor are not kept here: they are the
// Dialer adapter, which the main window owns and hands to the connection engine.
struct SessionState {
    // Interface language: 1 Simplified Chinese, 2 English, 3 Traditional Chinese; 0 until the
    // sign-in window sets it, which reads as Simplified.
    int languageMode = 0;

    SignedInAccount account;
    ServiceAnnouncement service;
    LineSelection lines;
    DialSession dial;
    InstalledRoutes routes;
    DnsSessionState dns;
    PanelMirror panel;

    // "2" while the one-shot start-up sequence is still due.
    QString startupPending;
    // The program's folder, with a trailing separator.
    QString appDir;
};

} // namespace qovane
