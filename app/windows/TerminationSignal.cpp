#include "app/TerminationSignal.h"

#include <QCoreApplication>
#include <atomic>

#include <windows.h>

namespace qovane {
namespace {

// The console's control handler runs on a thread of its own; it only queues the call.
std::atomic<TerminationSignal*> receiver = nullptr;

BOOL WINAPI onConsoleControl(DWORD event) {
    TerminationSignal* const signal = receiver.load();
    if (!signal)
        return FALSE;
    QMetaObject::invokeMethod(
        signal, [signal] { signal->deliver(); }, Qt::QueuedConnection);
    // A closed console, a log-off or a shutdown ends the process once the handler returns: give
    // the exit path its time first.
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        Sleep(5000);
    return TRUE;
}

} // namespace

TerminationSignal::TerminationSignal(std::function<void()> handler) : handler_(std::move(handler)) {
    receiver = this;
    SetConsoleCtrlHandler(onConsoleControl, TRUE);
}

TerminationSignal::~TerminationSignal() {
    SetConsoleCtrlHandler(onConsoleControl, FALSE);
    receiver = nullptr;
}

void TerminationSignal::deliver() {
    if (handler_)
        handler_();
}

} // namespace qovane
