/*
 * Marshals the structures that cross the bus and registers them with Qt's D-Bus type system. Each
 * pair of operators writes and reads the fields in the same order inside one structure, which is
 * what forwardRowSignature, dialEntrySignature and the "a(ts)" answer of Connections spell out.
 * Changing a field's order or type on one side means changing the other side and the signature
 * too; otherwise an answer fails HelperConnection's signature check and is dropped as an
 * unexpected answer.
 */
#include "adapters/dbus/HelperWire.h"

#include <QDBusMetaType>

namespace qovane {

QDBusArgument& operator<<(QDBusArgument& argument, const ForwardRow& row) {
    argument.beginStructure();
    argument << row.destination << row.mask << row.policy << row.nextHop << row.interfaceIndex << row.type
             << row.protocol << row.age << row.nextHopAs << row.metric1 << row.metric2 << row.metric3 << row.metric4
             << row.metric5;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, ForwardRow& row) {
    argument.beginStructure();
    argument >> row.destination >> row.mask >> row.policy >> row.nextHop >> row.interfaceIndex >> row.type >>
        row.protocol >> row.age >> row.nextHopAs >> row.metric1 >> row.metric2 >> row.metric3 >> row.metric4 >>
        row.metric5;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DialEntry& entry) {
    argument.beginStructure();
    // The two enumerations travel as plain "u": they are cast to quint32 here and cast back in
    // operator>>.
    argument << entry.entryType << entry.deviceType << entry.deviceName << entry.serverAddress
             << static_cast<quint32>(entry.vpnStrategy) << static_cast<quint32>(entry.encryptionType) << entry.options
             << entry.idleDisconnectSeconds;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DialEntry& entry) {
    // Read into quint32 locals first, because the stream reads numbers, not the enumerations.
    quint32 strategy = 0;
    quint32 encryption = 0;
    argument.beginStructure();
    argument >> entry.entryType >> entry.deviceType >> entry.deviceName >> entry.serverAddress >> strategy >>
        encryption >> entry.options >> entry.idleDisconnectSeconds;
    argument.endStructure();
    // Carried as sent; the helper refuses numbers outside the enumerations before using them.
    entry.vpnStrategy = static_cast<VpnStrategy>(strategy);
    entry.encryptionType = static_cast<EncryptionType>(encryption);
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const ActiveConnection& connection) {
    argument.beginStructure();
    argument << connection.handle << connection.entryName;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, ActiveConnection& connection) {
    argument.beginStructure();
    argument >> connection.handle >> connection.entryName;
    argument.endStructure();
    return argument;
}

namespace helper_wire {

// The list types are registered alongside the structures because Connections and TakeKeptLockout
// answer with arrays of them; DialEntry is only ever sent as a single argument.
void registerTypes() {
    qDBusRegisterMetaType<ForwardRow>();
    qDBusRegisterMetaType<QList<ForwardRow>>();
    qDBusRegisterMetaType<DialEntry>();
    qDBusRegisterMetaType<ActiveConnection>();
    qDBusRegisterMetaType<QList<ActiveConnection>>();
}

} // namespace helper_wire
} // namespace qovane
