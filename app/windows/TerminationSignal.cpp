#include "app/TerminationSignal.h"

#include <QCoreApplication>

#include <atomic>

#include <windows.h>

namespace qovane {
namespace {

constexpr wchar_t windowClass[] = L"QovaneTerminationSignal";

std::atomic<TerminationSignal*> receiver = nullptr;

void queueDelivery() {
    TerminationSignal* const signal = receiver.load();
    if (signal)
        QMetaObject::invokeMethod(
            signal, [signal] { signal->deliver(); }, Qt::QueuedConnection);
}

// The console's control handler runs on a thread of its own; it only queues the call.
BOOL WINAPI onConsoleControl(DWORD event) {
    if (!receiver.load())
        return FALSE;
    queueDelivery();
    // A closed console ends the process once the handler returns: give the exit path its time.
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        Sleep(5000);
    return TRUE;
}

// A windowed program without a console hears of its end as window messages: "taskkill /pid N"
// closes its top-level windows, and a log-off ends its session. A hidden window of its own
// hears both, also in a headless run.
LRESULT CALLBACK onWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CLOSE:
        queueDelivery();
        return 0;
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        if (wParam)
            queueDelivery();
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

HWND createListeningWindow() {
    WNDCLASSW windowType{};
    windowType.lpfnWndProc = onWindowMessage;
    windowType.hInstance = GetModuleHandleW(nullptr);
    windowType.lpszClassName = windowClass;
    RegisterClassW(&windowType);
    return CreateWindowExW(0, windowClass, L"Qovane", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr, windowType.hInstance,
                           nullptr);
}

} // namespace

TerminationSignal::TerminationSignal(std::function<void()> handler) : handler_(std::move(handler)) {
    receiver = this;
    SetConsoleCtrlHandler(onConsoleControl, TRUE);
    window_ = createListeningWindow();
}

TerminationSignal::~TerminationSignal() {
    SetConsoleCtrlHandler(onConsoleControl, FALSE);
    receiver = nullptr;
    if (window_)
        DestroyWindow(static_cast<HWND>(window_));
}

void TerminationSignal::deliver() {
    if (handler_)
        handler_();
}

} // namespace qovane
