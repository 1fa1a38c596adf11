#pragma once

#include "core/ports/DnsConfig.h"

#include <QByteArray>

// winsock2 must come before windows.h wherever both end up in one file.
#include <winsock2.h>

#include <windows.h>

namespace qovane {

// Each adapter's DNS servers in the TCP/IP parameters of the registry: the values "NameServer"
// and "DhcpNameServer" of the key named by the adapter's GUID under the interfaces key. The
// program uses HKEY_LOCAL_MACHINE (it runs as administrator); tests hand in a key of their own.
class RegistryDnsConfig : public DnsConfig {
public:
    static QString defaultInterfacesPath();

    explicit RegistryDnsConfig(HKEY root = HKEY_LOCAL_MACHINE, QString interfacesPath = defaultInterfacesPath());

    // A missing value reads as the empty text, as an adapter without servers set by hand has
    // none; a value that is not text cannot be read and gives nothing, like a key that cannot
    // be opened.
    std::optional<QString> nameServer(const QString& adapter) const override;
    std::optional<QString> dhcpNameServer(const QString& adapter) const override;

    // Creates the adapter's key when it is missing and writes the text unchanged as a string
    // value. An adapter name that is empty or holds a "\" is refused with nothing written: it
    // would name the interfaces key itself or a key elsewhere.
    bool setNameServer(const QString& adapter, const QString& servers) override;

    // The adapter's key below the interfaces key; nothing for a name that is refused.
    static std::optional<QString> adapterKeyPath(const QString& interfacesPath, const QString& adapter);

    // The text of string-value data as the registry hands it over: up to the first NUL, or all
    // of it when the writer left the terminator out; an odd last byte is dropped.
    static QString valueText(const QByteArray& data);

private:
    std::optional<QString> readValue(const QString& adapter, const wchar_t* name) const;

    HKEY root_;
    QString interfacesPath_;
};

} // namespace qovane
