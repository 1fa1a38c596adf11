/*
 * Emulates a dial-up phonebook and a single call, whose course follows the scenario's host
 * sections. Entries live in m_phonebook with optional stored credentials. dial builds a Host from
 * the entry's server address through hostFor and keeps one Call in m_call. The scheduler then
 * drives the call: an Authenticating step at half the delay, answer at the full delay and an
 * optional drop, each checking m_alive and the handle first. end clears m_call, records the final
 * state in m_state and fires the disconnect hook.
 */
#include "adapters/emulated/EmulatedDialer.h"

#include "adapters/common/DialErrorTexts.h"

#include <QHostAddress>

#include <algorithm>
#include <limits>

namespace qovane {
namespace {

// m_state is read without a lock, so the build stops here if this atomic would need one.
static_assert(std::atomic<DialState>::is_always_lock_free);

// Result codes handed back through the Dialer interface; 0 means success throughout this file.
constexpr quint32 invalidHandle = 6;
constexpr quint32 invalidName = 123;
constexpr quint32 alreadyExists = 183;
constexpr quint32 entryNotFound = 623;
constexpr quint32 dialInProgress = 756;
constexpr quint32 authenticationFailure = 691;

} // namespace

// Scenario settings for one server address; each field keeps the value shown when the scenario has
// no key for it.
struct EmulatedDialer::Host {
    QString outcome = QStringLiteral("connect");
    int delayMs = 1500;
    quint32 error = authenticationFailure;
    int dropAfterS = 0;
    QString user;
    QString password;
    quint64 txPerS = 20000;
    quint64 rxPerS = 200000;
    // Held as a host-order number, so adding a count steps through addresses from this start.
    quint32 clientBase = QHostAddress(QStringLiteral("100.64.0.0")).toIPv4Address();
};

// The one call being dialled or connected; timers compare its handle, so steps queued for an ended
// call do nothing.
struct EmulatedDialer::Call {
    DialHandle handle = 0;
    QString entryName;
    Host host;
    QString user;
    QString password;
    bool connected = false;
    qint64 connectedAtMs = 0;
    QString clientAddress;
};

EmulatedDialer::EmulatedDialer(Scheduler& scheduler, const QString& scenarioIni)
    : m_scheduler(scheduler), m_hosts(scenarioIni) {}

EmulatedDialer::~EmulatedDialer() = default;

void EmulatedDialer::setOnConnected(std::function<void(const QString&, const QString&)> hook) {
    m_onConnected = std::move(hook);
}

void EmulatedDialer::setOnDisconnected(std::function<void(const QString&)> hook) {
    m_onDisconnected = std::move(hook);
}

EmulatedDialer::Host EmulatedDialer::hostFor(const QString& address) const {
    const auto lookup = [&](const char* key) {
        return m_hosts.value(address, QLatin1String(key));
    };
    Host host;
    // Lowercased so "Connect" or "SILENT" match the comparisons in dial and answer.
    if (auto value = lookup("outcome"))
        host.outcome = value->toLower();
    // Text that is not a number gives 0; dial clamps negative delays to 0.
    if (auto value = lookup("delay_ms"))
        host.delayMs = value->toInt();
    if (auto value = lookup("error"))
        host.error = value->toUInt();
    // The drop is scheduled in int milliseconds; a longer time waits the longest that counts.
    if (auto value = lookup("drop_after_s"))
        host.dropAfterS = std::min(value->toInt(), std::numeric_limits<int>::max() / 1000);
    if (auto value = lookup("user"))
        host.user = *value;
    if (auto value = lookup("password"))
        host.password = *value;
    if (auto value = lookup("tx_per_s"))
        host.txPerS = value->toULongLong();
    if (auto value = lookup("rx_per_s"))
        host.rxPerS = value->toULongLong();
    if (auto value = lookup("client_base"))
        host.clientBase = QHostAddress(*value).toIPv4Address();
    return host;
}

// Overwrites too, because validation's alreadyExists counts as a pass; overwriting also drops any
// credentials stored for that name.
quint32 EmulatedDialer::writeEntry(const QString& name, const DialEntry& entry) {
    const quint32 check = validateEntryName(name);
    if (check != 0 && check != alreadyExists)
        return check;
    m_phonebook[name] = {entry, std::nullopt};
    return 0;
}

// Only an existing entry takes credentials; the pair replaces any stored before.
quint32 EmulatedDialer::setCredentials(const QString& name, const QString& user, const QString& password) {
    const auto found = m_phonebook.find(name);
    if (found == m_phonebook.end())
        return entryNotFound;
    found->second.second = std::pair{user, password};
    return 0;
}

// Empty both for a missing entry and for one without stored credentials.
std::optional<std::pair<QString, QString>> EmulatedDialer::credentials(const QString& name) const {
    const auto found = m_phonebook.find(name);
    if (found == m_phonebook.end())
        return std::nullopt;
    return found->second.second;
}

// Rejects names that are blank after trimming or start with a dot, and names holding a listed
// character or a control character below 0x20. A valid name already in the phonebook answers
// alreadyExists.
quint32 EmulatedDialer::validateEntryName(const QString& name) const {
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    if (name.trimmed().isEmpty() || name.startsWith(QLatin1Char('.')))
        return invalidName;
    for (const QChar c : name) {
        if (forbidden.contains(c) || c.unicode() < 0x20)
            return invalidName;
    }
    return m_phonebook.contains(name) ? alreadyExists : 0;
}

quint32 EmulatedDialer::deleteEntry(const QString& name) {
    return m_phonebook.erase(name) ? 0 : entryNotFound;
}

std::optional<DialEntry> EmulatedDialer::entry(const QString& name) const {
    const auto found = m_phonebook.find(name);
    if (found == m_phonebook.end())
        return std::nullopt;
    return found->second.first;
}

// The unknown-entry check comes first, so a missing name reports entryNotFound even while a call
// is up.
DialStart EmulatedDialer::dial(const QString& name, const QString& user, const QString& password) {
    const auto found = m_phonebook.find(name);
    if (found == m_phonebook.end())
        return {entryNotFound, 0};
    // One line at a time, as the program uses it; a second dial would fight over the route.
    if (m_call)
        return {dialInProgress, 0};

    m_call = std::make_unique<Call>();
    // Handles count up from 1 and are never reused, so an ended call's handle never matches a
    // later call.
    m_call->handle = ++m_lastHandle;
    m_call->entryName = name;
    m_call->host = hostFor(found->second.first.serverAddress);
    m_call->user = user;
    m_call->password = password;
    record(DialProgress::Connecting);

    const DialHandle handle = m_call->handle;
    // A silent host gets no timers; the call stays Connecting until hangUp ends it.
    if (m_call->host.outcome == QLatin1String("silent"))
        return {0, handle};

    // A weak copy, so the queued lambdas do not keep the flag alive and expired() turns true once
    // the dialer is gone.
    const std::weak_ptr<bool> alive = m_alive;
    // With the default 1500 ms, Authenticating comes at 750 ms and answer at 1500 ms.
    const int delay = std::max(0, m_call->host.delayMs);
    m_scheduler.singleShot(delay / 2, [this, alive, handle] {
        if (!alive.expired() && m_call && m_call->handle == handle)
            record(DialProgress::Authenticating);
    });
    m_scheduler.singleShot(delay, [this, alive, handle] {
        if (!alive.expired())
            answer(handle);
    });
    return {0, handle};
}

void EmulatedDialer::answer(DialHandle handle) {
    if (!m_call || m_call->handle != handle)
        return;
    const Host& host = m_call->host;
    // Any outcome but "connect" ends with the scenario's error; for example, outcome = fail
    // without an error key gives authenticationFailure.
    if (host.outcome != QLatin1String("connect")) {
        end(handle, DialProgress::Disconnected, host.error);
        return;
    }
    // An empty scenario user or password accepts anything; a set one must match exactly what dial
    // was given.
    if ((!host.user.isEmpty() && host.user != m_call->user) ||
        (!host.password.isEmpty() && host.password != m_call->password)) {
        end(handle, DialProgress::Disconnected, authenticationFailure);
        return;
    }

    quint32& handedOut = m_handedOut[host.clientBase];
    m_call->clientAddress = QHostAddress(host.clientBase + handedOut).toString();
    ++handedOut;
    m_call->connected = true;
    m_call->connectedAtMs = m_scheduler.now().toMSecsSinceEpoch();
    record(DialProgress::Connected);

    // The drop goes through end with this handle, so a call hung up earlier is left alone.
    if (host.dropAfterS > 0) {
        const std::weak_ptr<bool> alive = m_alive;
        m_scheduler.singleShot(host.dropAfterS * 1000, [this, alive, handle] {
            if (!alive.expired())
                end(handle, DialProgress::Disconnected, 0);
        });
    }
    if (m_onConnected)
        m_onConnected(m_call->entryName, m_call->clientAddress);
}

// Shared by failures, drops and hangUp. The entry name is copied before reset destroys the Call.
// Only a call that had connected fires the disconnect hook, and the hook sees m_call already
// empty.
void EmulatedDialer::end(DialHandle handle, DialProgress progress, quint32 error) {
    if (!m_call || m_call->handle != handle)
        return;
    const bool wasConnected = m_call->connected;
    const QString adapter = m_call->entryName;
    m_call.reset();
    record(progress, error);
    if (wasConnected && m_onDisconnected)
        m_onDisconnected(adapter);
}

void EmulatedDialer::record(DialProgress progress, quint32 error) {
    m_state.store({progress, error});
}

DialState EmulatedDialer::dialState() const {
    return m_state.load();
}

// Asking about a handle other than the current call's records Unknown, which overwrites the final
// state that dialState reported.
std::optional<DialProgress> EmulatedDialer::connectionStatus(DialHandle handle) {
    if (!m_call || m_call->handle != handle) {
        record(DialProgress::Unknown);
        return std::nullopt;
    }
    return dialState().progress;
}

// Also ends a call still dialling, which is the only way to end a silent one; no disconnect hook
// fires then.
quint32 EmulatedDialer::hangUp(DialHandle handle) {
    if (!m_call || m_call->handle != handle)
        return invalidHandle;
    end(handle, DialProgress::Disconnected, 0);
    return 0;
}

std::vector<ActiveConnection> EmulatedDialer::connections() const {
    if (!m_call)
        return {};
    return {{m_call->handle, m_call->entryName}};
}

std::optional<DialStatistics> EmulatedDialer::statistics(DialHandle handle) const {
    if (!m_call || m_call->handle != handle || !m_call->connected)
        return std::nullopt;
    // With tx_per_s 20000, 2500 ms gives 20000 * 2500 / 1000 = 50000 bytes; at 200000 bytes/s the
    // count wraps after about 21475 s.
    const quint64 elapsedMs = quint64(m_scheduler.now().toMSecsSinceEpoch() - m_call->connectedAtMs);
    // Truncating to 32 bits is the wrap the system's counters have.
    return DialStatistics{quint32(m_call->host.txPerS * elapsedMs / 1000),
                          quint32(m_call->host.rxPerS * elapsedMs / 1000)};
}

QString EmulatedDialer::clientAddress(DialHandle handle) const {
    if (!m_call || m_call->handle != handle)
        return {};
    return m_call->clientAddress;
}

QString EmulatedDialer::errorText(quint32 code) const {
    return dialErrorText(code);
}

} // namespace qovane
