#pragma once

#include "core/ports/DnsConfig.h"

#include <QHash>
#include <QList>

namespace qovane {

// Keeps each adapter's two DNS values in memory. An adapter that has never been set or
// written has no settings to open; a write gives it some, as the system does.
class EmulatedDnsConfig : public DnsConfig {
public:
    struct Write {
        QString adapter;
        QString servers;
        friend bool operator==(const Write&, const Write&) = default;
    };

    // The local adapter of a scenario file's [lan] section: "adapter" (default "eth0"),
    // "nameserver" (default "192.0.2.53,192.0.2.54") and "dhcp_nameserver" (default empty).
    // A key that is present but empty gives an empty value, not the default.
    static EmulatedDnsConfig fromScenario(const QString& iniText);

    std::optional<QString> nameServer(const QString& adapter) const override;
    std::optional<QString> dhcpNameServer(const QString& adapter) const override;
    bool setNameServer(const QString& adapter, const QString& servers) override;

    void setAdapter(const QString& adapter, const QString& nameServer, const QString& dhcpNameServer = {});
    // Its settings can no longer be opened, until a write creates them again.
    void removeAdapter(const QString& adapter) { adapters_.remove(adapter); }
    // A refused write changes nothing and is not recorded among the writes.
    void setRefuseWrites(bool refuse) { refuseWrites_ = refuse; }

    // The accepted writes, oldest first.
    const QList<Write>& writes() const { return writes_; }
    qsizetype refusedWrites() const { return refusedWrites_; }
    void clearWrites() { writes_.clear(); }

private:
    struct Values {
        QString nameServer;
        QString dhcpNameServer;
    };

    QHash<QString, Values> adapters_;
    QList<Write> writes_;
    bool refuseWrites_ = false;
    qsizetype refusedWrites_ = 0;
};

} // namespace qovane
