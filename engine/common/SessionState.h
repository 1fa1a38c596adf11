#pragma once

#include "engine/common/SignedInAccount.h"

#include <QDateTime>
#include <QString>

#include "engine/common/FlowError.h"

#include <atomic>
#include <memory>
#include <optional>
#include <utility>

namespace qovane {

class LineCatalog;

// The main window's one-shot start-up sequence: it runs once, after the first showing.
enum class StartupStage { NotStarted, Pending, Done };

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

// Which servers the local adapter uses: unknown until the start-up discovery has looked, then
// its own, or the session's once they replaced them.
enum class DnsInForce { unknown, localServers, sessionServers };

struct DnsSessionState {
    DnsInForce inForce = DnsInForce::unknown;
    QString localServers;
    QString localKind;
    QString localAdapterKey;
    QString presetIndex;
    QString presetServers;
};

// An interval of the panel in whole seconds, as typed when its feature was last switched on.
// A text that is no whole number is kept as typed: the engine refuses it (FlowError) only when
// it comes to use it.
class PanelSeconds {
public:
    PanelSeconds() = default;
    explicit PanelSeconds(QString typed) : typed_(std::move(typed)) {}

    // Nothing was typed, or the panel has not been loaded yet.
    bool isEmpty() const { return typed_.isEmpty(); }
    // Throws FlowError for a text that is no whole number.
    int seconds() const { return wholeNumber(typed_); }
    const QString& typed() const { return typed_; }

private:
    QString typed_;
};

// A switch of the panel is neither on nor off before the panel has been loaded.
inline bool switchedOn(const std::optional<bool>& setting) {
    return setting.value_or(false);
}

// What the session settings panel and the advanced settings hold, for the rest of the engine.
struct PanelMirror {
    std::optional<bool> autoChangeIp;
    PanelSeconds autoChangeIpSeconds;
    std::optional<bool> cleanBrowserCache;
    std::optional<bool> hotkey;
    QString hotkeyName;
    int hotkeyId = 0;
    std::optional<bool> redial;
    PanelSeconds redialSeconds;
    std::optional<bool> lockout;
    std::optional<bool> minimizeAfterConnect;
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

    StartupStage startup = StartupStage::NotStarted;
    // The program's folder, with a trailing separator.
    QString appDir;
};

} // namespace qovane
