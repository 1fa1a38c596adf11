#include "helper/ArgumentChecks.h"

#include "adapters/linux/ResolvConfText.h"

#include <QStringTokenizer>
#include <QtEndian>

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <climits>

namespace qovane {
namespace {

constexpr qsizetype maxEntryNameLength = 256;
constexpr qsizetype maxCredentialLength = 256;
constexpr qsizetype maxDeviceNameLength = 256;
constexpr qsizetype maxNameServersLength = 512;
constexpr int maxNameServers = 8;
constexpr qsizetype maxHostNameLength = 253;
constexpr qsizetype maxLabelLength = 63;
// The kernel's limit leaves room for the terminating zero.
constexpr qsizetype maxInterfaceNameBytes = IF_NAMESIZE - 1;
// Above this the index turns negative where the kernel takes it as an int.
constexpr quint32 maxInterfaceIndex = INT_MAX;

constexpr quint32 knownDialOptions =
    DialOption::ipHeaderCompression | DialOption::remoteDefaultGateway | DialOption::swCompression |
    DialOption::requireEncryptedPw | DialOption::requireDataEncryption | DialOption::promoteAlternates |
    DialOption::requirePap | DialOption::custom | DialOption::previewPhoneNumber | DialOption::previewUserPw |
    DialOption::requireChap | DialOption::requireMsChap | DialOption::requireMsChap2;

QString reason(const char* text) {
    return QString::fromLatin1(text);
}

// C0, DEL and C1: each could end a line or a word of the files the helper writes.
bool hasControlCharacter(QStringView text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

bool isAsciiLetter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Letters, digits and hyphens, not at either end (RFC 1123).
bool isHostLabel(QStringView label) {
    if (label.isEmpty() || label.size() > maxLabelLength || label.front() == u'-' || label.back() == u'-')
        return false;
    return std::all_of(label.begin(), label.end(),
                       [](QChar c) { return isAsciiLetter(c) || isAsciiDigit(c) || c == u'-'; });
}

QString checkHostName(QStringView host) {
    // One trailing dot names the same host, fully qualified.
    if (host.endsWith(u'.'))
        host.chop(1);
    if (host.isEmpty() || host.size() > maxHostNameLength)
        return reason("the server address is not a host name of 1 to 253 characters");
    QStringView last;
    for (const QStringView label : host.tokenize(u'.')) {
        if (!isHostLabel(label))
            return reason("the server address is neither a dotted IPv4 address nor a host name");
        last = label;
    }
    // A top label of digits would make the name look like an address to some readers and not
    // to others.
    if (std::all_of(last.begin(), last.end(), isAsciiDigit))
        return reason("the server address is neither a dotted IPv4 address nor a host name");
    return {};
}

// pppd runs the server address inside a shell command and xl2tpd reads it as a value of its
// configuration, so nothing but a plain host name or dotted address may pass.
QString checkServerAddress(const QString& address) {
    if (address.isEmpty())
        return reason("the server address is empty");
    if (address.size() > maxHostNameLength + 1)
        return reason("the server address is longer than a host name can be");
    const bool plain = std::all_of(address.begin(), address.end(), [](QChar c) {
        return isAsciiLetter(c) || isAsciiDigit(c) || c == u'.' || c == u'-';
    });
    if (!plain)
        return reason("the server address has characters no host name or address has");
    const QByteArray bytes = address.toLatin1();
    in_addr parsed{};
    if (inet_pton(AF_INET, bytes.constData(), &parsed) == 1)
        return {};
    // "127.1" or "0x7f000001" would be dialled as an address other than the one it reads as.
    if (inet_aton(bytes.constData(), &parsed) != 0)
        return reason("the server address is an IPv4 address in a shorthand form");
    return checkHostName(address);
}

} // namespace

QString checkRoute(const ForwardRow& row) {
    // The first dotted octet is the lowest-order byte, so the swap puts the mask's leading ones
    // at the top.
    const quint32 hostBits = ~qbswap(row.mask);
    if (hostBits & (hostBits + 1))
        return reason("the mask is not contiguous");
    if (row.destination & ~row.mask)
        return reason("the destination has bits outside the mask");
    if (row.type != RouteType::direct && row.type != RouteType::indirect)
        return reason("the route type is neither direct nor indirect");
    // Without a next hop the kernel would make a link route of it, reaching the destination
    // directly.
    if (row.type == RouteType::indirect && row.nextHop == 0)
        return reason("an indirect route needs a next hop");
    if (row.protocol != RouteProtocol::local && row.protocol != RouteProtocol::networkManagement)
        return reason("the route protocol is neither local nor network management");
    if (row.interfaceIndex > maxInterfaceIndex)
        return reason("the interface index is out of range");
    return {};
}

QString checkAdapterName(const QString& name) {
    if (name.isEmpty())
        return reason("the adapter name is empty");
    // UTF-16 units never outnumber UTF-8 bytes, so a long text is refused before converting it.
    if (name.size() > maxInterfaceNameBytes || name.toUtf8().size() > maxInterfaceNameBytes)
        return reason("the adapter name is longer than 15 bytes");
    if (name == u"." || name == u"..")
        return reason("the adapter name is a directory name");
    const bool bad = std::any_of(name.begin(), name.end(), [](QChar c) {
        return c == u'/' || c == u':' || c.isSpace() || c.category() == QChar::Other_Control;
    });
    if (bad)
        return reason("the adapter name has a character no interface name has");
    return {};
}

QString checkNameServers(const QString& servers) {
    if (servers.isEmpty())
        return {};
    // Checked first, so a list of any length is refused without being read.
    if (servers.size() > maxNameServersLength)
        return reason("the server list is longer than 512 characters");
    // The same reading the resolver file gets, so what passes here is what it writes.
    const std::optional<QStringList> parsed = resolv_conf::parseServers(servers);
    if (!parsed)
        return reason("the server list holds something other than IPv4 or IPv6 addresses");
    if (parsed->size() > maxNameServers)
        return reason("the server list has more than 8 servers");
    return {};
}

QString checkEntryName(const QString& name) {
    if (name.isEmpty())
        return reason("the entry name is empty");
    if (name.size() > maxEntryNameLength)
        return reason("the entry name is longer than 256 characters");
    if (name == u"." || name == u"..")
        return reason("the entry name is a directory name");
    if (name.contains(u'/') || hasControlCharacter(name))
        return reason("the entry name has a slash or a control character");
    return {};
}

QString checkDialEntry(const DialEntry& entry) {
    if (entry.entryType != vpnEntryType)
        return reason("the entry is not a VPN entry");
    if (entry.deviceType != u"vpn")
        return reason("the device type is not vpn");
    if (entry.deviceName.size() > maxDeviceNameLength || hasControlCharacter(entry.deviceName))
        return reason("the device name is too long or has a control character");
    if (QString refused = checkServerAddress(entry.serverAddress); !refused.isEmpty())
        return refused;
    // Both enumerations run without gaps.
    if (entry.vpnStrategy < VpnStrategy::PptpOnly || entry.vpnStrategy > VpnStrategy::L2tpOnly)
        return reason("the VPN strategy is unknown");
    if (entry.encryptionType < EncryptionType::RequireMax || entry.encryptionType > EncryptionType::Optional)
        return reason("the encryption type is unknown");
    if (entry.options & ~knownDialOptions)
        return reason("the entry has unknown options");
    return {};
}

QString checkCredential(const QString& value) {
    if (value.size() > maxCredentialLength)
        return reason("the credential is longer than 256 characters");
    if (hasControlCharacter(value))
        return reason("the credential has a control character");
    return {};
}

} // namespace qovane
