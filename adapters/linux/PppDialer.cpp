/*
 * Keeps an in-memory phonebook of entries and credentials, starts one PppCall per dial in its own
 * private folder, and follows the calls on a poll timer until none is live. update() is the one
 * place where a call's change becomes a link-up or link-down hook, folder removal and the
 * published dial state; poll(), connectionStatus() and hangUp() all pass through it. Only the call
 * with the newest handle writes the state that dialState() reads. Destruction hangs up every call,
 * waits up to closingGraceMs_ in 50 ms steps, then removes every dial folder.
 */
#include "adapters/linux/PppDialer.h"

#include "adapters/common/DialErrorTexts.h"
#include "core/text/BoundedRead.h"

#include <QFile>
#include <QRegularExpression>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <unistd.h>

namespace qovane {
namespace {

// A sysfs value is one number on one line.
constexpr qint64 maxSysfsValueBytes = 64;

// The dial-up system's own codes for these situations.
constexpr quint32 invalidName = 123;
constexpr quint32 entryNotFound = 623;
constexpr quint32 entryExists = 183;

// Names are 1 to 64 ASCII letters, digits, underscores or hyphens: "my-vpn_1" passes, while "my
// vpn" or an empty name fails.
bool isEntryName(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    return pattern.match(name).hasMatch();
}

// Parses the trimmed file text as an unsigned number, so "1234\n" gives 1234. If the file will not
// open, or its text is not a number (a failed read gives empty text), the result is nullopt.
std::optional<quint64> counter(const QString& interfaceName, const char* name) {
    QFile file(QStringLiteral("/sys/class/net/%1/statistics/%2").arg(interfaceName, QLatin1String(name)));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool ok = false;
    const quint64 value = readAtMost(file, maxSysfsValueBytes).value_or(QByteArray()).trimmed().toULongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

QString interfaceAddress(const QString& interfaceName) {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return {};
    QString address;
    const QByteArray wanted = interfaceName.toLocal8Bit();
    // The loop stops at the first IPv4 address of the named interface. The result is empty when
    // there is none or when getifaddrs fails.
    for (const ifaddrs* item = list; item && address.isEmpty(); item = item->ifa_next) {
        if (!item->ifa_addr || item->ifa_addr->sa_family != AF_INET || wanted != item->ifa_name)
            continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto* ipv4 = reinterpret_cast<const sockaddr_in*>(item->ifa_addr);
        if (inet_ntop(AF_INET, &ipv4->sin_addr, text, sizeof text))
            address = QString::fromLatin1(text);
    }
    freeifaddrs(list);
    return address;
}

} // namespace

PppDialer::PppDialer(Scheduler& scheduler, DialRuntimeFolder folder, PppPrograms programs)
    : scheduler_(scheduler), folder_(std::move(folder)), programs_(std::move(programs)),
      pollTimer_(scheduler.createTimer(pollMs, [this] { poll(); })) {
    // A run that crashed may have left pppd or xl2tpd running, and credentials on disk.
    folder_.sweepLeftovers({programs_.pppd, programs_.xl2tpd, programs_.pptp});
}

PppDialer::~PppDialer() {
    pollTimer_->stop();
    // The exit path hangs up first; whatever still runs gets its goodbye to the server, then
    // is killed with its call. No hook runs here: the routes' owner may be gone already, and
    // the network journal gives back what they left.
    for (auto& [handle, call] : calls_)
        call->hangUp(scheduler_.now());
    // With the default 2000 ms grace this is at most 40 rounds of 50 ms. Calls are updated
    // directly rather than through update(), so no hook runs and state_ is left as it was.
    for (int waited = 0; waited < closingGraceMs_; waited += 50) {
        bool anyLive = false;
        for (auto& [handle, call] : calls_) {
            call->update(scheduler_.now());
            anyLive = anyLive || !call->hasEnded();
        }
        if (!anyLive)
            break;
        usleep(50 * 1000);
    }
    // Folders are removed after the wait even for calls that had not ended.
    for (auto& [handle, call] : calls_)
        folder_.removeDialFolder(call->folder());
    calls_.clear();
}

void PppDialer::setOnLinkUp(std::function<void(const TunnelLink&)> hook) {
    onLinkUp_ = std::move(hook);
}

void PppDialer::setOnLinkDown(std::function<void(const TunnelLink&)> hook) {
    onLinkDown_ = std::move(hook);
}

quint32 PppDialer::writeEntry(const QString& name, const DialEntry& entry) {
    if (!isEntryName(name))
        return invalidName;
    // Only the entry is replaced, so credentials already stored for the name survive a rewrite. A
    // new name starts with none.
    phonebook_[name].entry = entry;
    return 0;
}

quint32 PppDialer::setCredentials(const QString& name, const QString& user, const QString& password) {
    const auto found = phonebook_.find(name);
    if (found == phonebook_.end())
        return entryNotFound;
    // As with the system's phonebook, an empty password leaves the stored one as it was.
    const QString kept = found->second.credentials ? found->second.credentials->second : QString();
    // Stored ("a", "x") followed by setCredentials("b", "") gives ("b", "x"). With nothing stored,
    // an empty password stays empty.
    found->second.credentials = std::pair(user, password.isEmpty() ? kept : password);
    return 0;
}

std::optional<std::pair<QString, QString>> PppDialer::credentials(const QString& name) const {
    const auto found = phonebook_.find(name);
    if (found == phonebook_.end())
        return std::nullopt;
    return found->second.credentials;
}

quint32 PppDialer::validateEntryName(const QString& name) const {
    if (!isEntryName(name))
        return invalidName;
    // A well-formed name gives 0 only when it is not yet in the phonebook.
    return phonebook_.count(name) ? entryExists : 0;
}

quint32 PppDialer::deleteEntry(const QString& name) {
    return phonebook_.erase(name) ? 0 : entryNotFound;
}

// The reason is kept for errorText(), which returns it for systemFault until the next successful
// dial clears it.
quint32 PppDialer::refuseStart(const QString& reason) {
    startFailure_ = reason;
    return PppErrorCode::systemFault;
}

DialStart PppDialer::dial(const QString& name, const QString& user, const QString& password) {
    const auto found = phonebook_.find(name);
    if (found == phonebook_.end())
        return {entryNotFound, 0};
    const DialEntry& entry = found->second.entry;
    if (const QString missing = missingDialSupport(programs_, tunnelKindOf(entry)); !missing.isEmpty())
        return {refuseStart(missing), 0};
    if (!folder_.prepare())
        return {refuseStart(QStringLiteral("%1 cannot be made private to this user").arg(folder_.path())), 0};

    // The handle is taken before any later refusal, so the number is used up even if the dial
    // fails. It also names the folder, e.g. "dial-5".
    const DialHandle handle = ++lastHandle_;
    PppCall::Setup setup;
    setup.handle = handle;
    setup.entryName = name;
    setup.entry = entry;
    setup.user = user;
    setup.password = password;
    setup.folder = folder_.createDialFolder(QStringLiteral("dial-%1").arg(handle));
    setup.pppd = programs_.pppd;
    setup.pptp = programs_.pptp;
    setup.xl2tpd = programs_.xl2tpd;
    if (setup.folder.isEmpty())
        return {refuseStart(QStringLiteral("no private folder for the dial under %1").arg(folder_.path())), 0};

    auto call = std::make_unique<PppCall>(setup);
    // The call is destroyed before its folder is removed, since the call's files and programs live
    // in that folder.
    if (!call->start()) {
        const QString failure = call->failure();
        call.reset();
        folder_.removeDialFolder(setup.folder);
        return {refuseStart(failure), 0};
    }
    // Dials that ended long ago are forgotten; their handles then read as no longer valid.
    std::erase_if(calls_, [](const auto& item) { return item.second->hasEnded(); });
    calls_[handle] = std::move(call);
    startFailure_.clear();
    // The new dial becomes the one whose state dialState() reports.
    state_.store({DialProgress::Connecting, 0});
    pollTimer_->start();
    return {0, handle};
}

DialState PppDialer::dialState() const {
    return state_.load();
}

PppCall* PppDialer::find(DialHandle handle) const {
    const auto found = calls_.find(handle);
    return found == calls_.end() ? nullptr : found->second.get();
}

void PppDialer::update(PppCall& call) {
    const PppCall::Change change = call.update(scheduler_.now());
    if (change == PppCall::Change::LinkUp && onLinkUp_)
        onLinkUp_({call.facts().interfaceName, clientAddress(call.handle()), call.serverAddress()});
    if (change == PppCall::Change::Ended) {
        // The down hook runs only for a call whose link had come up. No client address is passed
        // because the interface is gone.
        if (call.isUp() && onLinkDown_)
            onLinkDown_({call.facts().interfaceName, QString(), call.serverAddress()});
        folder_.removeDialFolder(call.folder());
    }
    // Older calls are still updated, but only the newest handle's state is published.
    if (call.handle() == lastHandle_)
        state_.store(call.state());
}

void PppDialer::poll() {
    bool anyLive = false;
    for (auto& [handle, call] : calls_) {
        update(*call);
        anyLive = anyLive || !call->hasEnded();
    }
    // The timer stops once every call has ended; dial() starts it again.
    if (!anyLive)
        pollTimer_->stop();
}

std::optional<DialProgress> PppDialer::connectionStatus(DialHandle handle) {
    PppCall* call = find(handle);
    if (!call)
        return std::nullopt;
    // Updating here gives the caller current progress without waiting for the next poll.
    update(*call);
    return call->state().progress;
}

quint32 PppDialer::hangUp(DialHandle handle) {
    PppCall* call = find(handle);
    // An unknown or pruned handle gets the invalidName code.
    if (!call)
        return invalidName;
    call->hangUp(scheduler_.now());
    // Updating right after hangUp() reports at once a call that ended immediately.
    update(*call);
    return 0;
}

std::vector<ActiveConnection> PppDialer::connections() const {
    std::vector<ActiveConnection> live;
    for (const auto& [handle, call] : calls_)
        if (!call->hasEnded())
            live.push_back({handle, call->entryName()});
    return live;
}

std::optional<DialStatistics> PppDialer::statistics(DialHandle handle) const {
    const PppCall* call = find(handle);
    if (!call || !call->isUp() || call->hasEnded())
        return std::nullopt;
    const auto sent = counter(call->facts().interfaceName, "tx_bytes");
    const auto received = counter(call->facts().interfaceName, "rx_bytes");
    if (!sent || !received)
        return std::nullopt;
    // The system's counters are 32 bits wide and wrap; so do these.
    return DialStatistics{quint32(*sent), quint32(*received)};
}

QString PppDialer::clientAddress(DialHandle handle) const {
    const PppCall* call = find(handle);
    if (!call || !call->isUp() || call->hasEnded())
        return {};
    return interfaceAddress(call->facts().interfaceName);
}

QString PppDialer::errorText(quint32 code) const {
    // Only systemFault has a per-dial text; every other code uses the shared texts.
    if (code == PppErrorCode::systemFault && !startFailure_.isEmpty())
        return startFailure_;
    return dialErrorText(code);
}

} // namespace qovane
