#pragma once

#include "adapters/linux/DialRuntimeFolder.h"
#include "adapters/linux/DialSupport.h"
#include "adapters/linux/PppCall.h"
#include "core/ports/Dialer.h"
#include "core/ports/Scheduler.h"

#include <QString>

#include <atomic>
#include <functional>
#include <map>
#include <memory>

namespace qovane {

// A tunnel whose link is up, as the routes around it need to know it.
struct TunnelLink {
    QString interfaceName; // "ppp0"
    QString clientAddress;
    QString serverAddress; // the line's host as it was dialled
};

// Dialling through Debian's pppd: PPTP with pppd carried by pptp, L2TP through an xl2tpd
// instance of the client's own per dial. Entries and credentials live in memory only; at dial
// time the credentials go into a pppd options file in a private runtime folder, removed at
// hang-up. Progress comes from pppd's log, the exit of pppd and the interface coming up, and is
// followed on the scheduler while a dial lives.
//
// Error codes are the dial-up system's (691, 800, 619, ...), so the engine's texts apply as
// they are; a missing program or kernel support gives 633 with a text that names it.
class PppDialer final : public Dialer {
public:
    static constexpr int pollMs = 200;

    PppDialer(Scheduler& scheduler, DialRuntimeFolder folder = DialRuntimeFolder(), PppPrograms programs = {});
    ~PppDialer() override;

    // How long destroying the dialer waits for pppd's goodbye to the server before killing what
    // still runs (default: as a hang-up waits).
    void setClosingGraceMs(int graceMs) { closingGraceMs_ = graceMs; }

    // Told when a tunnel's link comes up and when it ends, so the session's routes follow it.
    void setOnLinkUp(std::function<void(const TunnelLink&)> hook);
    void setOnLinkDown(std::function<void(const TunnelLink&)> hook);

    quint32 writeEntry(const QString& name, const DialEntry& entry) override;
    quint32 setCredentials(const QString& name, const QString& user, const QString& password) override;
    std::optional<std::pair<QString, QString>> credentials(const QString& name) const override;
    quint32 validateEntryName(const QString& name) const override;
    quint32 deleteEntry(const QString& name) override;

    DialStart dial(const QString& name, const QString& user, const QString& password) override;
    DialState dialState() const override;
    std::optional<DialProgress> connectionStatus(DialHandle handle) override;
    quint32 hangUp(DialHandle handle) override;
    std::vector<ActiveConnection> connections() const override;
    std::optional<DialStatistics> statistics(DialHandle handle) const override;
    QString clientAddress(DialHandle handle) const override;
    QString errorText(quint32 code) const override;

private:
    struct Entry {
        DialEntry entry;
        std::optional<std::pair<QString, QString>> credentials;
    };

    void poll();
    void update(PppCall& call);
    quint32 refuseStart(const QString& reason);
    PppCall* find(DialHandle handle) const;

    Scheduler& scheduler_;
    DialRuntimeFolder folder_;
    PppPrograms programs_;
    std::map<QString, Entry> phonebook_;
    std::map<DialHandle, std::unique_ptr<PppCall>> calls_;
    DialHandle lastHandle_ = 0;
    std::unique_ptr<Timer> pollTimer_;
    QString startFailure_; // why the last dial could not start
    std::function<void(const TunnelLink&)> onLinkUp_;
    std::function<void(const TunnelLink&)> onLinkDown_;
    std::atomic<DialState> state_{DialState{}};
    int closingGraceMs_ = PppCall::hangUpGraceMs;
};

} // namespace qovane
