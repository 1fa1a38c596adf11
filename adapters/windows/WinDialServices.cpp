/*
 * Keeps the dial-up service's ProhibitIpSec value in the registry and restarts the services that
 * read it. l2tpReadiness checks the value, and allowL2tpWithoutIpSec writes it into a key that
 * already exists. restartDialServices writes it, creating the key if needed, then uses the
 * ServiceControl to end the network service host and start each listed service twice, with pauses
 * from the Scheduler. alive_ is reached only through weak pointers held by running restarts, so
 * after a pause a restart stops once this object is gone.
 */
#include "adapters/windows/WinDialServices.h"

#include "core/ports/Scheduler.h"

#include <windows.h>

namespace qovane {
namespace {

const wchar_t* const prohibitIpSec = L"ProhibitIpSec";
constexpr DWORD withoutIpSec = 1;

// Closes a registry key; receive hands the slot to RegOpenKeyExW or RegCreateKeyExW, and a key
// left null after a failure is never closed.
class OwnedKey {
public:
    OwnedKey() = default;
    ~OwnedKey() {
        if (key_)
            RegCloseKey(key_);
    }
    OwnedKey(const OwnedKey&) = delete;
    OwnedKey& operator=(const OwnedKey&) = delete;
    HKEY* receive() { return &key_; }
    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

HKEY rootKey(DialServiceParameters::Root root) {
    return root == DialServiceParameters::Root::CurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
}

const wchar_t* wide(const QString& text) {
    return reinterpret_cast<const wchar_t*>(text.utf16());
}

} // namespace

WinDialServices::WinDialServices(DialServiceParameters parameters, std::unique_ptr<ServiceControl> control)
    : parameters_(std::move(parameters)),
      control_(control ? std::move(control) : std::make_unique<WinServiceControl>()) {}

WinDialServices::~WinDialServices() = default;

const QStringList& WinDialServices::restartedServices() {
    // Built once on the first call and returned by reference afterwards.
    static const QStringList names{
        QStringLiteral("AudioSrv"), QStringLiteral("CryptSvc"),          QStringLiteral("RasMan"),
        QStringLiteral("Dhcp"),     QStringLiteral("lanmanworkstation"), QStringLiteral("netman")};
    return names;
}

L2tpReadiness WinDialServices::l2tpReadiness() const {
    OwnedKey key;
    // Write access is requested as well, so a key this process may read but not change reports
    // Unsupported.
    if (RegOpenKeyExW(rootKey(parameters_.root), wide(parameters_.path), 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                      key.receive()) != ERROR_SUCCESS)
        return L2tpReadiness::Unsupported;
    DWORD type = REG_NONE;
    DWORD value = 0;
    DWORD size = sizeof value;
    const LSTATUS result =
        RegQueryValueExW(key.get(), prohibitIpSec, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    // A missing value leaves IPsec required, so the value must be written and the service
    // restarted.
    if (result == ERROR_FILE_NOT_FOUND)
        return L2tpReadiness::NeedsRestart;
    // Larger data than a number answers "more data"; a number of another width or kind is not
    // what the dial-up service reads either.
    if (result != ERROR_SUCCESS || type != REG_DWORD || size != sizeof value)
        return L2tpReadiness::Unreadable;
    // Any other number, such as 0, also needs the value written and a restart.
    return value == withoutIpSec ? L2tpReadiness::Ready : L2tpReadiness::NeedsRestart;
}

void WinDialServices::writeProhibitIpSec(bool createParameters) {
    OwnedKey key;
    // A restart may create the key; allowL2tpWithoutIpSec only opens an existing one. The result
    // of RegSetValueExW is not checked on either path.
    const LSTATUS opened =
        createParameters
            ? RegCreateKeyExW(rootKey(parameters_.root), wide(parameters_.path), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                              key.receive(), nullptr)
            : RegOpenKeyExW(rootKey(parameters_.root), wide(parameters_.path), 0, KEY_SET_VALUE, key.receive());
    if (opened != ERROR_SUCCESS)
        return;
    const DWORD value = withoutIpSec;
    RegSetValueExW(key.get(), prohibitIpSec, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

void WinDialServices::allowL2tpWithoutIpSec() {
    writeProhibitIpSec(false);
}

QCoro::Task<> WinDialServices::restartDialServices(Scheduler& scheduler) {
    // Taken before the first suspension: after a pause this object may be destroyed, and only the
    // weak pointer can tell.
    const std::weak_ptr<bool> alive = alive_;
    // Written before the host ends, so the services read 1 when they start again.
    writeProhibitIpSec(true);
    const std::optional<quint32> host = control_->findNetworkServiceHost();
    // Without a host, nothing is ended or started and there is no settle pause.
    if (!host)
        co_return;
    // Ending the host stops the dial-up service with the others it runs, so they all start
    // again and read their parameters anew.
    control_->endProcess(*host);
    for (const QString& name : restartedServices()) {
        control_->startService(name);
        co_await scheduler.pause(serviceStartPauseMs);
        // Checked after every pause, because the second start below uses control_, a member of
        // this object.
        if (alive.expired())
            co_return;
        control_->startService(name);
    }
    // The services take a while to come up before a dial can use them.
    co_await scheduler.pause(settlePauseMs);
}

void WinDialServices::enableServiceRestart() {
    control_->enableDebugPrivilege();
}

} // namespace qovane
