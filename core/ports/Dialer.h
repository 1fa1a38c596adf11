#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>
#include <utility>
#include <vector>

namespace qovane {

// Numbers below are the operating system's own (RAS) values, so the Windows adapter can pass
// them through unchanged and error codes mean the same on every adapter.
enum class VpnStrategy : quint32 { PptpOnly = 1, PptpFirst = 2, L2tpOnly = 3 };
enum class EncryptionType : quint32 { RequireMax = 2, Optional = 3 };

namespace DialOption {
inline constexpr quint32 ipHeaderCompression = 0x00000008;
inline constexpr quint32 remoteDefaultGateway = 0x00000010;
inline constexpr quint32 swCompression = 0x00000200;
inline constexpr quint32 requireEncryptedPw = 0x00000400;
inline constexpr quint32 requireDataEncryption = 0x00001000;
inline constexpr quint32 promoteAlternates = 0x00008000;
inline constexpr quint32 requirePap = 0x00040000;
inline constexpr quint32 custom = 0x00100000;
inline constexpr quint32 previewPhoneNumber = 0x00200000;
inline constexpr quint32 previewUserPw = 0x01000000;
inline constexpr quint32 requireChap = 0x08000000;
inline constexpr quint32 requireMsChap = 0x10000000;
inline constexpr quint32 requireMsChap2 = 0x20000000;
} // namespace DialOption

inline constexpr quint32 vpnEntryType = 2;
inline constexpr quint32 idleDisconnectDisabled = 0xFFFFFFFF;

// The variable part of a temporary phonebook entry. What every entry shares (IP only, PPP
// framing, dial all links, no fixed addresses, the system's country code) the adapter adds.
struct DialEntry {
    quint32 entryType = vpnEntryType;
    QString deviceType = QStringLiteral("vpn");
    QString deviceName;
    QString serverAddress;
    VpnStrategy vpnStrategy = VpnStrategy::PptpFirst;
    EncryptionType encryptionType = EncryptionType::Optional;
    quint32 options = 0;
    quint32 idleDisconnectSeconds = idleDisconnectDisabled;

    bool operator==(const DialEntry&) const = default;
};

// Where a dial stands. Unknown is what a status query reports before it has an answer, or for
// a handle that is no longer valid.
enum class DialProgress { Unknown, Connecting, Authenticating, Connected, Disconnected };

struct DialState {
    DialProgress progress = DialProgress::Unknown;
    // The system's error code (600 and above) when the dial or the connection failed; else 0.
    quint32 error = 0;

    bool operator==(const DialState&) const = default;
};

using DialHandle = quint64;

struct DialStart {
    quint32 error = 0;     // 0 when the dial was started
    DialHandle handle = 0; // 0 when it was not
};

struct ActiveConnection {
    DialHandle handle = 0;
    QString entryName;
};

// Counted since the connection was made; 32 bits, so they wrap on long, busy sessions.
struct DialStatistics {
    quint32 bytesSent = 0;
    quint32 bytesReceived = 0;
};

// The system's dial-up networking, with one phonebook (the all-users one) for every entry.
// Every call except dialState() belongs to the thread that runs the scheduler.
class Dialer {
public:
    virtual ~Dialer() = default;

    // Creates or replaces the entry. 0 or an error code.
    virtual quint32 writeEntry(const QString& name, const DialEntry& entry) = 0;
    // Stores user name and password with an existing entry (no domain; an empty password is
    // not stored). 0 or an error code.
    virtual quint32 setCredentials(const QString& name, const QString& user, const QString& password) = 0;
    virtual std::optional<std::pair<QString, QString>> credentials(const QString& name) const = 0;
    // 0 when the name is free and valid; non-zero when an entry of that name exists or the
    // name is not valid.
    virtual quint32 validateEntryName(const QString& name) const = 0;
    // 0 or an error code; the caller may ignore it.
    virtual quint32 deleteEntry(const QString& name) = 0;

    // Returns at once; the dial goes on in the background and records its progress in
    // dialState().
    virtual DialStart dial(const QString& name, const QString& user, const QString& password) = 0;
    // The latest progress of the latest dial. Safe from any thread.
    virtual DialState dialState() const = 0;
    // Asks the system for the connection's state and records the answer in dialState() too;
    // nothing for a handle that is no longer valid.
    virtual std::optional<DialProgress> connectionStatus(DialHandle handle) = 0;
    // Starts ending the dial or connection; connectionStatus() tells when it has ended.
    // 0 or an error code.
    virtual quint32 hangUp(DialHandle handle) = 0;
    // Active connections in the system's order.
    virtual std::vector<ActiveConnection> connections() const = 0;
    // Nothing unless the handle is a connection that is up.
    virtual std::optional<DialStatistics> statistics(DialHandle handle) const = 0;
    // The address the server gave this side of the connection; empty when there is none.
    virtual QString clientAddress(DialHandle handle) const = 0;

    // The system's English message for an error code.
    virtual QString errorText(quint32 code) const = 0;
};

} // namespace qovane
