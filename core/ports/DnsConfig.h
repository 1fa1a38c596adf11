#pragma once

#include <QString>

#include <optional>

namespace qovane {

// The DNS servers of each adapter, as two text values per adapter (named by the adapter's key):
// "NameServer", the servers set by hand (written by the client), and "DhcpNameServer", those
// the network handed out (read only). Servers are written as the text the user chose.
class DnsConfig {
public:
    virtual ~DnsConfig() = default;

    // Nothing when the adapter's settings cannot be opened; an empty text when the value is.
    virtual std::optional<QString> nameServer(const QString& adapter) const = 0;
    virtual std::optional<QString> dhcpNameServer(const QString& adapter) const = 0;

    // Writes "NameServer"; an empty text lets the adapter fall back to the DHCP servers.
    // False when the system refused it.
    virtual bool setNameServer(const QString& adapter, const QString& servers) = 0;
};

} // namespace qovane
