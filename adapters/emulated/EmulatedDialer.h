#pragma once

#include "adapters/emulated/ScenarioHosts.h"
#include "core/ports/Dialer.h"
#include "core/ports/Scheduler.h"

#include <QHash>
#include <QString>

#include <atomic>
#include <functional>
#include <map>
#include <memory>

namespace qovane {

// Dial-up networking driven by a scenario INI text. A "[host ADDRESS]" section describes the
// server at that address; keys it lacks come from "[default]":
//   outcome = connect | fail | silent (never answers)   delay_ms = 1500   error = 691
//   drop_after_s = 0 (0: never drops)   user = , password = (when set, other credentials
//   fail with 691)   tx_per_s = 20000, rx_per_s = 200000 (bytes)   client_base = 100.64.0.0
// Client addresses are handed out from client_base on, one more for each connection made.
// Time runs on the scheduler, so tests move it with a virtual clock.
class EmulatedDialer final : public Dialer {
public:
    EmulatedDialer(Scheduler& scheduler, const QString& scenarioIni);
    ~EmulatedDialer() override;

    // Called when a connection comes up and when it ends (hang-up or drop), so the app can add
    // and remove the dial-up adapter in the emulated route table. The adapter is named after
    // the entry that was dialled.
    void setOnConnected(std::function<void(const QString& adapter, const QString& clientAddress)> hook);
    void setOnDisconnected(std::function<void(const QString& adapter)> hook);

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

    // Test view of the phonebook.
    std::optional<DialEntry> entry(const QString& name) const;

private:
    struct Host;
    struct Call;

    Host hostFor(const QString& address) const;
    void record(DialProgress progress, quint32 error = 0);
    void answer(DialHandle handle);
    void end(DialHandle handle, DialProgress progress, quint32 error);

    Scheduler& m_scheduler;
    ScenarioHosts m_hosts;
    std::map<QString, std::pair<DialEntry, std::optional<std::pair<QString, QString>>>> m_phonebook;
    std::unique_ptr<Call> m_call;
    DialHandle m_lastHandle = 0;
    std::map<quint32, quint32> m_handedOut; // client_base -> addresses given out from it
    std::function<void(const QString&, const QString&)> m_onConnected;
    std::function<void(const QString&)> m_onDisconnected;
    // Scheduled steps outlive the dialer when the scheduler does; they check this first.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

    // Written by the dial's steps, read by the interface's timers without a lock, as the
    // system's notifier record is.
    std::atomic<DialState> m_state{DialState{}};
};

} // namespace qovane
