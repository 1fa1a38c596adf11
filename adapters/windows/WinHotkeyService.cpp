#include "adapters/windows/WinHotkeyService.h"

#include <windows.h>

#include <QCoreApplication>
#include <QMetaObject>

#include <array>
#include <atomic>
#include <utility>

namespace qovane {
namespace {

struct NamedKey {
    QLatin1String name;
    unsigned int virtualKey;
};

constexpr std::array<NamedKey, 9> kVirtualKeys{{
    {QLatin1String("F6"), VK_F6},
    {QLatin1String("F7"), VK_F7},
    {QLatin1String("F8"), VK_F8},
    {QLatin1String("F9"), VK_F9},
    {QLatin1String("F10"), VK_F10},
    {QLatin1String("F11"), VK_F11},
    {QLatin1String("F12"), VK_F12},
    {QLatin1String("HOME"), VK_HOME},
    {QLatin1String("END"), VK_END},
}};

// String atoms are numbered from here up; what is left over is a hotkey id in the range that
// RegisterHotKey leaves to applications.
constexpr int kFirstStringAtom = 0xC000;

// A new atom name for every registration: an atom that already exists would hand out an id
// that may still be registered.
QString freshAtomName() {
    static std::atomic<unsigned int> serial{0};
    return QStringLiteral("qovane-hotkey-%1-%2").arg(GetCurrentProcessId()).arg(++serial);
}

} // namespace

std::optional<unsigned int> hotkeyVirtualKey(const QString& keyName) {
    for (const NamedKey& key : kVirtualKeys) {
        if (keyName == key.name)
            return key.virtualKey;
    }
    return std::nullopt;
}

WinHotkeyService::WinHotkeyService() : threadId_(GetCurrentThreadId()) {
    if (QCoreApplication* application = QCoreApplication::instance()) {
        application->installNativeEventFilter(this);
        filterInstalled_ = true;
    }
}

WinHotkeyService::~WinHotkeyService() {
    for (const Registration& registration : std::as_const(registered_))
        release(registration);
    if (filterInstalled_ && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool WinHotkeyService::registerHotkey(int id, const QString& keyName) {
    unregisterHotkey(id);
    const std::optional<unsigned int> virtualKey = hotkeyVirtualKey(keyName);
    // On another thread the presses would go to a queue nobody reads.
    if (!virtualKey || !filterInstalled_ || GetCurrentThreadId() != threadId_)
        return false;
    const QString atomName = freshAtomName();
    const ATOM atom = GlobalAddAtomW(reinterpret_cast<const wchar_t*>(atomName.utf16()));
    if (atom == 0)
        return false;
    const Registration registration{atom, atom - kFirstStringAtom, *virtualKey};
    // No modifier keys: the key alone. The system refuses a key that any registration holds,
    // this thread's other ids included.
    if (!RegisterHotKey(nullptr, registration.systemId, 0, *virtualKey)) {
        GlobalDeleteAtom(atom);
        return false;
    }
    registered_.insert(id, registration);
    return true;
}

void WinHotkeyService::unregisterHotkey(int id) {
    const auto held = registered_.constFind(id);
    if (held == registered_.cend())
        return;
    const Registration registration = *held;
    registered_.erase(held);
    release(registration);
}

void WinHotkeyService::release(const Registration& registration) {
    UnregisterHotKey(nullptr, registration.systemId);
    GlobalDeleteAtom(registration.atom);
}

// A hotkey registered without a window arrives as a thread message: Qt's dispatcher shows it
// to the filters as "windows_dispatcher_MSG" and would then drop it.
bool WinHotkeyService::nativeEventFilter(const QByteArray& eventType, void* message, qintptr* /*result*/) {
    if (eventType != "windows_dispatcher_MSG" && eventType != "windows_generic_MSG")
        return false;
    const MSG* msg = static_cast<const MSG*>(message);
    if (msg->message != WM_HOTKEY || msg->hwnd != nullptr)
        return false;
    const int systemId = int(msg->wParam);
    for (const Registration& registration : std::as_const(registered_)) {
        if (registration.systemId != systemId)
            continue;
        QMetaObject::invokeMethod(
            &deliveries_, [this, systemId] { deliver(systemId); }, Qt::QueuedConnection);
        return true;
    }
    return false;
}

// Looked up again on delivery: the key may have been released since the press.
void WinHotkeyService::deliver(int systemId) {
    for (auto held = registered_.cbegin(); held != registered_.cend(); ++held) {
        if (held->systemId != systemId)
            continue;
        // Copied: the handler may register or release keys, or replace itself.
        const int id = held.key();
        const PressedHandler handler = handler_;
        if (handler)
            handler(id);
        return;
    }
}

} // namespace qovane
