#pragma once

#include "core/ports/Dialer.h"

#include <atomic>
#include <memory>

namespace qovane {

class HelperConnection;

// Dialling done by qovane-helper, which runs pppd as root and keeps this client's phonebook
// entries, credentials and dials apart from other clients'. Every operation is one call.
//
// A call the helper refuses or cannot take fails with helperUnavailable, so the engine's texts
// for a broken system apply. dialState() falls back to the last state the helper told when it
// cannot be asked.
class DbusDialer final : public Dialer {
public:
    // 633, "the connecting device is in use already or is not set up for dialling out": the
    // code pppd's dialler gives when what dialling needs is missing, and the one the engine
    // answers with "system fault, open the client again or restart the computer", which is the
    // right advice when the service that dials cannot be reached. The codes that name the
    // remote access service itself (711) would be shown as a fault of the line instead.
    static constexpr quint32 helperUnavailable = 633;

    // The dial-up system's "phonebook entry not found".
    static constexpr quint32 entryNotFound = 623;

    explicit DbusDialer(std::shared_ptr<const HelperConnection> helper) : helper_(std::move(helper)) {}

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
    // The helper's text; the same words from the client's own table when it cannot be asked.
    QString errorText(quint32 code) const override;

private:
    quint32 codeOf(const char* method, const QList<QVariant>& arguments, const QString& secret = {}) const;

    std::shared_ptr<const HelperConnection> helper_;
    mutable std::atomic<DialState> lastState_{DialState{}};
};

} // namespace qovane
