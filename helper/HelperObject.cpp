/*
 * Serves the helper's bus object. handleMessage takes each method call on the helper interface and
 * starts serve, which checks the method name and signature against the shared method list and
 * handles Finish itself. For a call that changes the machine, serve asks polkit once per caller
 * before answer passes the call to answerCall with the caller's session. Sessions are keyed by bus
 * name and created on a caller's first answered call, each with its own journal file in the state
 * folder. A service watcher ends a session as abandoned when its caller leaves the bus, Finish
 * ends it as finished, and idle is emitted once no session is left.
 */
#include "helper/HelperObject.h"

#include "adapters/dbus/HelperWire.h"
#include "helper/HelperCalls.h"
#include "helper/Introspection.h"

#include <QDBusConnectionInterface>
#include <QDir>

namespace qovane {
namespace {

// Session journals are named session-<id>.journal; recoverEarlierSessions finds an earlier run's
// journals by this same pattern, so sessionOf and recovery must keep to it.
const QString journalPrefix = QStringLiteral("session-");
const QString journalSuffix = QStringLiteral(".journal");

// Linear search of the shared method list; returns a pointer into that list, or null when no
// method has the name.
const helper_wire::MethodDescription* methodNamed(const QString& name) {
    for (const helper_wire::MethodDescription& method : helper_wire::helperMethods)
        if (name == QLatin1String(method.name))
            return &method;
    return nullptr;
}

// serve calls this only when the answer is not granted; unavailable, and granted if it ever came
// here, fall through to the last message.
QString refusal(Authorization answer) {
    switch (answer) {
    case Authorization::denied:
        return QStringLiteral("the policy does not allow this caller to connect or change the network");
    case Authorization::notAuthenticated:
        return QStringLiteral("authentication is required and was not given");
    case Authorization::unavailable:
    case Authorization::granted:
        break;
    }
    return QStringLiteral("polkit could not be asked");
}

} // namespace

HelperObject::HelperObject(QDBusConnection bus, MachineNetwork& machine, QString stateFolder)
    : bus_(std::move(bus)), machine_(machine), stateFolder_(std::move(stateFolder)), authority_(bus_),
      ipv6_(machine.ipv6), keptLockouts_(stateFolder_, ipv6_) {
    helper_wire::registerTypes();
    watcher_.setConnection(bus_);
    // Only unregistration is watched: the watcher is there to notice callers that leave the bus.
    watcher_.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(&watcher_, &QDBusServiceWatcher::serviceUnregistered, this, &HelperObject::clientLeft);
}

HelperObject::~HelperObject() = default;

void HelperObject::recoverEarlierSessions() {
    // Kept lockouts take their IPv6 holds before recovery starts, so a release by recovery's own
    // holder cannot let IPv6 through while a kept lockout still needs it off.
    keptLockouts_.holdIpv6Again();
    // Recovery reaches the IPv6 switch only under its own holder name in the shared holds.
    HeldIpv6Blocker recovery(ipv6_, QStringLiteral("recovery"));
    const QStringList journals =
        QDir(stateFolder_).entryList({journalPrefix + QLatin1Char('*') + journalSuffix}, QDir::Files);
    for (const QString& journal : journals)
        recoverNetwork(stateFolder_ + QLatin1Char('/') + journal, machine_.routes, machine_.dns, &recovery);
}

QString HelperObject::introspect(const QString&) const {
    return interfaceIntrospection();
}

// Returning false leaves signals, replies and calls to other interfaces to the connection; a call
// that names no interface is taken as meant for this one.
bool HelperObject::handleMessage(const QDBusMessage& message, const QDBusConnection&) {
    if (message.type() != QDBusMessage::MethodCallMessage)
        return false;
    if (!message.interface().isEmpty() && message.interface() != QLatin1String(helper_wire::interfaceName))
        return false;
    // serve is a QCoro task, which runs at once up to its first suspension, the polkit check; the
    // reply is sent later from inside serve.
    serve(message);
    return true;
}

QCoro::Task<> HelperObject::serve(QDBusMessage call) {
    const helper_wire::MethodDescription* method = methodNamed(call.member());
    if (!method) {
        bus_.send(call.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("no method ") + call.member()));
        co_return;
    }
    // An exact match with the listed signature, so answerCall can rely on its argument types.
    if (call.signature() != QLatin1String(method->inSignature)) {
        bus_.send(call.createErrorReply(QDBusError::InvalidArgs, call.member() + QStringLiteral(" takes \"") +
                                                                     QLatin1String(method->inSignature) +
                                                                     QLatin1Char('"')));
        co_return;
    }
    const QString caller = call.service();
    // Finish needs no authorization and is answered even when the caller has no session;
    // endSession then only drops the watch.
    if (call.member() == QLatin1String("Finish")) {
        endSession(caller, true);
        bus_.send(call.createReply());
        co_return;
    }
    // Asked only for methods that change the machine, and once per bus name while it stays on the
    // bus; a TakeKeptLockout with nothing kept skips the prompt.
    if (method->changesMachine && authorized_.count(caller) == 0 && !nothingToTake(call)) {
        const Authorization answer = co_await authority_.check(caller, QString::fromLatin1(helper_wire::connectAction));
        if (answer != Authorization::granted) {
            bus_.send(call.createErrorReply(QString::fromLatin1(helper_wire::notAuthorizedError), refusal(answer)));
            co_return;
        }
        authorized_.insert(caller);
    }
    answer(call);
}

bool HelperObject::nothingToTake(const QDBusMessage& call) const {
    return call.member() == QLatin1String("TakeKeptLockout") &&
           !keptLockouts_.isKeptFor(bus_.interface()->serviceUid(call.service()));
}

void HelperObject::answer(const QDBusMessage& call) {
    const QString caller = call.service();
    // Read before sessionOf, which creates the session on first use.
    const bool firstCall = sessions_.count(caller) == 0;
    ClientSession& session = sessionOf(caller);
    CallContext context{
        session,
        keptLockouts_,
        ipv6_,
        machine_.dialServices,
        [this, &session](const ForwardRow& row) {
            // The caller's own session is skipped by address, so its own changes never count as
            // another's.
            for (const auto& [name, other] : sessions_)
                if (other.get() != &session && other->added(row))
                    return true;
            return false;
        },
        [this, &session](const QString& adapter) {
            for (const auto& [name, other] : sessions_)
                if (other.get() != &session && other->changedDns(adapter))
                    return true;
            return false;
        },
    };
    bus_.send(answerCall(call, context));
    // The watch on a new session starts after its first call arrived: a caller that left in
    // between would otherwise keep its changes forever.
    if (firstCall && !bus_.interface()->isServiceRegistered(caller))
        clientLeft(caller);
}

ClientSession& HelperObject::sessionOf(const QString& busName) {
    auto found = sessions_.find(busName);
    if (found != sessions_.end())
        return *found->second;
    const uint uid = bus_.interface()->serviceUid(busName);
    // Ids run s1, s2, … in order of creation within this run, so each live session gets its own
    // journal path.
    const QString id = QStringLiteral("s") + QString::number(++sessionsStarted_);
    const QString journal = stateFolder_ + QLatin1Char('/') + journalPrefix + id + journalSuffix;
    // Watching starts only as the session is made; answer covers a caller that left before this.
    watcher_.addWatchedService(busName);
    auto session = std::make_unique<ClientSession>(machine_, ipv6_, id, uid, journal);
    return *sessions_.emplace(busName, std::move(session)).first->second;
}

void HelperObject::clientLeft(const QString& busName) {
    authorized_.erase(busName);
    endSession(busName, false);
}

void HelperObject::endSession(const QString& busName, bool finished) {
    // Dropped before the lookup, so a Finish from a caller without a session still ends the watch.
    watcher_.removeWatchedService(busName);
    auto found = sessions_.find(busName);
    if (found == sessions_.end())
        return;
    // The session leaves the map before finish or abandon runs, so it no longer counts in
    // sessionCount or in other sessions' checks for changes made by another.
    std::unique_ptr<ClientSession> session = std::move(found->second);
    sessions_.erase(found);
    // finish for an orderly Finish; abandon for a caller that left, and it is given keptLockouts_
    // to keep a lockout for the caller's user.
    if (finished)
        session->finish();
    else
        session->abandon(keptLockouts_);
    // Emitted on every drop to zero sessions, not only the first.
    if (sessions_.empty())
        Q_EMIT idle();
}

} // namespace qovane
