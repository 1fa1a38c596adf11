#pragma once

#include "core/ports/Dialer.h"
#include "core/ports/RouteTable.h"

#include <QDBusArgument>
#include <QList>
#include <QMetaType>
#include <QString>

// What the client and qovane-helper say to each other on the system bus. The helper is one
// object with one interface; every method and its signature is listed in helperMethods, and
// the types that travel as D-Bus structures are marshalled here, field by field in declaration
// order, so both sides read the same thing.
namespace qovane::helper_wire {

inline constexpr char serviceName[] = "org.qovane.Helper";
inline constexpr char objectPath[] = "/org/qovane/Helper";
inline constexpr char interfaceName[] = "org.qovane.Helper";
// The one polkit action behind every call that changes the machine.
inline constexpr char connectAction[] = "org.qovane.connect";

// Error names a call may end with, besides the bus's own.
inline constexpr char invalidArgumentError[] = "org.qovane.Helper.Error.InvalidArgument";
inline constexpr char notAuthorizedError[] = "org.qovane.Helper.Error.NotAuthorized";
inline constexpr char notOwnerError[] = "org.qovane.Helper.Error.NotOwner";

// One method of the interface: its name, the D-Bus signatures of its arguments and of its
// answer, and whether it changes the machine (and so asks polkit first). KeepLockout only
// records a choice about the caller's own changes; TakeKeptLockout asks polkit only when there
// is a lockout to take, so a start with nothing kept never prompts.
struct MethodDescription {
    const char* name;
    const char* inSignature;
    const char* outSignature;
    bool changesMachine;
};

inline constexpr char forwardRowSignature[] = "(uuuuuuuuuuuuuu)";
inline constexpr char dialEntrySignature[] = "(usssuuuu)";

inline constexpr MethodDescription helperMethods[] = {
    {"CreateRoute", "(uuuuuuuuuuuuuu)", "b", true},
    {"DeleteRoute", "(uuuuuuuuuuuuuu)", "b", true},
    {"SetNameServer", "ss", "b", true},
    {"BlockIpv6", "", "b", true},
    {"UnblockIpv6", "", "b", true},
    {"Ipv6Blocked", "", "b", false},
    {"WriteEntry", "s(usssuuuu)", "u", true},
    {"SetCredentials", "sss", "u", true},
    {"Credentials", "s", "bss", false},
    {"ValidateEntryName", "s", "u", false},
    {"DeleteEntry", "s", "u", true},
    {"Dial", "sss", "ut", true},
    {"DialState", "", "uu", false},
    {"ConnectionStatus", "t", "bu", false},
    {"HangUp", "t", "u", true},
    {"Connections", "", "a(ts)", false},
    {"Statistics", "t", "buu", false},
    {"ClientAddress", "t", "s", false},
    {"ErrorText", "u", "s", false},
    {"L2tpReadiness", "", "u", false},
    {"KeepLockout", "b", "", false},
    {"TakeKeptLockout", "", "a(uuuuuuuuuuuuuu)", true},
    {"Finish", "", "", false},
};

// Registers the structures with Qt's D-Bus type system; both sides call it once before the
// first call.
void registerTypes();

} // namespace qovane::helper_wire

namespace qovane {

QDBusArgument& operator<<(QDBusArgument& argument, const ForwardRow& row);
const QDBusArgument& operator>>(const QDBusArgument& argument, ForwardRow& row);
QDBusArgument& operator<<(QDBusArgument& argument, const DialEntry& entry);
const QDBusArgument& operator>>(const QDBusArgument& argument, DialEntry& entry);
QDBusArgument& operator<<(QDBusArgument& argument, const ActiveConnection& connection);
const QDBusArgument& operator>>(const QDBusArgument& argument, ActiveConnection& connection);

} // namespace qovane

Q_DECLARE_METATYPE(qovane::ForwardRow)
Q_DECLARE_METATYPE(qovane::DialEntry)
Q_DECLARE_METATYPE(qovane::ActiveConnection)
