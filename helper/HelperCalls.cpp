/*
 * Dispatches the helper's D-Bus method calls by member name, giving each to one handler with the
 * call and a CallContext that holds the caller's session and shared state. Each handler reads its
 * arguments by position. Handlers that take routes, names or texts run the ArgumentChecks first
 * and answer a failed check with an invalid-argument error carrying the check's reason. Where a
 * change could undo another client's, ownership is checked next. Only then is the session or its
 * dialer called, with the result wrapped in the reply. Answers with several values travel as a
 * QVariantList, the first often a flag telling whether the rest mean anything.
 */
#include "helper/HelperCalls.h"

#include "adapters/dbus/HelperWire.h"
#include "helper/ArgumentChecks.h"
#include "helper/ClientSession.h"
#include "helper/Ipv6Holds.h"

#include <QDBusArgument>
#include <QList>

#include <map>

namespace qovane {
namespace {

using Handler = QDBusMessage (*)(const QDBusMessage&, CallContext&);

QDBusMessage refuse(const QDBusMessage& call, const QString& reason) {
    return call.createErrorReply(QString::fromLatin1(helper_wire::invalidArgumentError), reason);
}

QDBusMessage notOwner(const QDBusMessage& call, const QString& what) {
    return call.createErrorReply(QString::fromLatin1(helper_wire::notOwnerError),
                                 what + QLatin1String(" belongs to another client"));
}

// Structured arguments such as ForwardRow or DialEntry arrive as QDBusArgument and are decoded
// with the type's streaming operator; plain ones convert directly through QVariant, giving a
// default value when they cannot.
template <typename T> T argumentAt(const QDBusMessage& call, int index) {
    const QVariant value = call.arguments().at(index);
    if (value.canConvert<QDBusArgument>()) {
        T decoded{};
        value.value<QDBusArgument>() >> decoded;
        return decoded;
    }
    return value.value<T>();
}

QString textAt(const QDBusMessage& call, int index) {
    return call.arguments().at(index).toString();
}

// No ownership check: a new route is journalled as the creating session's.
QDBusMessage createRoute(const QDBusMessage& call, CallContext& context) {
    const auto row = argumentAt<ForwardRow>(call, 0);
    if (const QString fault = checkRoute(row); !fault.isEmpty())
        return refuse(call, fault);
    return call.createReply(context.session.createRoute(row));
}

QDBusMessage deleteRoute(const QDBusMessage& call, CallContext& context) {
    const auto row = argumentAt<ForwardRow>(call, 0);
    if (const QString fault = checkRoute(row); !fault.isEmpty())
        return refuse(call, fault);
    // A session may delete routes it added. One added by another client is refused, and one no
    // session added is deleted and journalled as this session's, so recovery can recreate it.
    if (!context.session.added(row) && context.routeAddedByAnother(row))
        return notOwner(call, QStringLiteral("the route"));
    return call.createReply(context.session.deleteRoute(row));
}

QDBusMessage setNameServer(const QDBusMessage& call, CallContext& context) {
    const QString adapter = textAt(call, 0);
    const QString servers = textAt(call, 1);
    // Syntax is checked before ownership, so a malformed call is refused as such whoever owns the
    // adapter.
    if (QString fault = checkAdapterName(adapter); !fault.isEmpty())
        return refuse(call, fault);
    if (QString fault = checkNameServers(servers); !fault.isEmpty())
        return refuse(call, fault);
    if (context.dnsChangedByAnother(adapter))
        return notOwner(call, QStringLiteral("the adapter's DNS setting"));
    return call.createReply(context.session.setNameServer(adapter, servers));
}

QDBusMessage blockIpv6(const QDBusMessage& call, CallContext& context) {
    return call.createReply(context.session.blockIpv6());
}

QDBusMessage unblockIpv6(const QDBusMessage& call, CallContext& context) {
    return call.createReply(context.session.unblockIpv6());
}

QDBusMessage ipv6Blocked(const QDBusMessage& call, CallContext& context) {
    // Asks the shared Ipv6Holds, not the session, so the answer is the machine's state rather than
    // this client's.
    return call.createReply(context.ipv6.blocked());
}

// The name becomes a file name and the entry's fields reach pppd and xl2tpd, so both are checked
// before the dialer writes anything.
QDBusMessage writeEntry(const QDBusMessage& call, CallContext& context) {
    const QString name = textAt(call, 0);
    const auto entry = argumentAt<DialEntry>(call, 1);
    if (QString fault = checkEntryName(name); !fault.isEmpty())
        return refuse(call, fault);
    if (QString fault = checkDialEntry(entry); !fault.isEmpty())
        return refuse(call, fault);
    return call.createReply(context.session.dialer().writeEntry(name, entry));
}

// Both take an entry's name, then a user name and a password for it.
QString checkNamedCredentials(const QDBusMessage& call) {
    // Stops at the first faulty argument, in order: entry name, user name, password.
    if (QString fault = checkEntryName(textAt(call, 0)); !fault.isEmpty())
        return fault;
    for (int index : {1, 2})
        if (QString fault = checkCredential(textAt(call, index)); !fault.isEmpty())
            return fault;
    return {};
}

QDBusMessage setCredentials(const QDBusMessage& call, CallContext& context) {
    if (QString fault = checkNamedCredentials(call); !fault.isEmpty())
        return refuse(call, fault);
    return call.createReply(context.session.dialer().setCredentials(textAt(call, 0), textAt(call, 1), textAt(call, 2)));
}

QDBusMessage credentials(const QDBusMessage& call, CallContext& context) {
    const QString name = textAt(call, 0);
    if (QString fault = checkEntryName(name); !fault.isEmpty())
        return refuse(call, fault);
    const auto stored = context.session.dialer().credentials(name);
    // The flag comes first, so a missing entry answers false with two empty texts instead of an
    // error.
    return call.createReply(
        QVariantList{stored.has_value(), stored ? stored->first : QString(), stored ? stored->second : QString()});
}

QDBusMessage validateEntryName(const QDBusMessage& call, CallContext& context) {
    const QString name = textAt(call, 0);
    // An unusable name is an answer here, not an error: the caller asks in order to learn it.
    // 123 is the dial-up system's "invalid name".
    constexpr quint32 invalidName = 123;
    if (!checkEntryName(name).isEmpty())
        return call.createReply(invalidName);
    return call.createReply(context.session.dialer().validateEntryName(name));
}

QDBusMessage deleteEntry(const QDBusMessage& call, CallContext& context) {
    const QString name = textAt(call, 0);
    if (QString fault = checkEntryName(name); !fault.isEmpty())
        return refuse(call, fault);
    return call.createReply(context.session.dialer().deleteEntry(name));
}

// Handles come from this session's own dialer, so a client can only dial, query or hang up its own
// connections.
QDBusMessage dial(const QDBusMessage& call, CallContext& context) {
    if (QString fault = checkNamedCredentials(call); !fault.isEmpty())
        return refuse(call, fault);
    const DialStart start = context.session.dialer().dial(textAt(call, 0), textAt(call, 1), textAt(call, 2));
    // The handle is widened to qulonglong, the type ConnectionStatus, HangUp, Statistics and
    // ClientAddress read it back as.
    return call.createReply(QVariantList{start.error, qulonglong(start.handle)});
}

QDBusMessage dialState(const QDBusMessage& call, CallContext& context) {
    const DialState state = context.session.dialer().dialState();
    return call.createReply(QVariantList{quint32(state.progress), state.error});
}

QDBusMessage connectionStatus(const QDBusMessage& call, CallContext& context) {
    const auto progress = context.session.dialer().connectionStatus(argumentAt<qulonglong>(call, 0));
    // Unknown fills the number when the handle has no status; the leading false tells the caller
    // to ignore it.
    return call.createReply(QVariantList{progress.has_value(), quint32(progress.value_or(DialProgress::Unknown))});
}

QDBusMessage hangUp(const QDBusMessage& call, CallContext& context) {
    return call.createReply(context.session.dialer().hangUp(argumentAt<qulonglong>(call, 0)));
}

QDBusMessage connections(const QDBusMessage& call, CallContext& context) {
    QList<ActiveConnection> live;
    // Copied into a QList, the container the reply is built from.
    for (const ActiveConnection& connection : context.session.dialer().connections())
        live.append(connection);
    return call.createReply(QVariant::fromValue(live));
}

QDBusMessage statistics(const QDBusMessage& call, CallContext& context) {
    const auto counted = context.session.dialer().statistics(argumentAt<qulonglong>(call, 0));
    // Default-constructed counters fill in for a handle without statistics, and the flag tells
    // them apart from real counts.
    const DialStatistics shown = counted.value_or(DialStatistics{});
    return call.createReply(QVariantList{counted.has_value(), shown.bytesSent, shown.bytesReceived});
}

QDBusMessage clientAddress(const QDBusMessage& call, CallContext& context) {
    return call.createReply(context.session.dialer().clientAddress(argumentAt<qulonglong>(call, 0)));
}

QDBusMessage errorText(const QDBusMessage& call, CallContext& context) {
    return call.createReply(context.session.dialer().errorText(argumentAt<quint32>(call, 0)));
}

QDBusMessage l2tpReadiness(const QDBusMessage& call, CallContext& context) {
    return call.createReply(quint32(context.dialServices.l2tpReadiness()));
}

QDBusMessage keepLockout(const QDBusMessage& call, CallContext& context) {
    context.session.keepLockout(argumentAt<bool>(call, 0));
    // An empty reply; the choice takes effect only if the client later leaves without its exit
    // path.
    return call.createReply();
}

QDBusMessage takeKeptLockout(const QDBusMessage& call, CallContext& context) {
    QList<ForwardRow> rows;
    // The routes are now this session's to put back, and the caller receives them as a list.
    for (const ForwardRow& row : context.session.adoptKeptLockout(context.keptLockouts))
        rows.append(row);
    return call.createReply(QVariant::fromValue(rows));
}

const std::map<QString, Handler>& handlers() {
    // Built once on first use; member names are matched exactly, including case.
    static const std::map<QString, Handler> table{
        {QStringLiteral("CreateRoute"), createRoute},
        {QStringLiteral("DeleteRoute"), deleteRoute},
        {QStringLiteral("SetNameServer"), setNameServer},
        {QStringLiteral("BlockIpv6"), blockIpv6},
        {QStringLiteral("UnblockIpv6"), unblockIpv6},
        {QStringLiteral("Ipv6Blocked"), ipv6Blocked},
        {QStringLiteral("WriteEntry"), writeEntry},
        {QStringLiteral("SetCredentials"), setCredentials},
        {QStringLiteral("Credentials"), credentials},
        {QStringLiteral("ValidateEntryName"), validateEntryName},
        {QStringLiteral("DeleteEntry"), deleteEntry},
        {QStringLiteral("Dial"), dial},
        {QStringLiteral("DialState"), dialState},
        {QStringLiteral("ConnectionStatus"), connectionStatus},
        {QStringLiteral("HangUp"), hangUp},
        {QStringLiteral("Connections"), connections},
        {QStringLiteral("Statistics"), statistics},
        {QStringLiteral("ClientAddress"), clientAddress},
        {QStringLiteral("ErrorText"), errorText},
        {QStringLiteral("L2tpReadiness"), l2tpReadiness},
        {QStringLiteral("KeepLockout"), keepLockout},
        {QStringLiteral("TakeKeptLockout"), takeKeptLockout},
    };
    return table;
}

} // namespace

QDBusMessage answerCall(const QDBusMessage& call, CallContext& context) {
    const auto handler = handlers().find(call.member());
    // Any member missing from the table gets the standard UnknownMethod error, named by the
    // member.
    if (handler == handlers().end())
        return call.createErrorReply(QDBusError::UnknownMethod, call.member());
    return handler->second(call, context);
}

} // namespace qovane
