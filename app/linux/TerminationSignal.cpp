/*
 * Turns SIGINT and SIGTERM into a call of a handler on the Qt event loop. The signal handler
 * writes a byte to a non-blocking pipe, a QSocketNotifier on the read end wakes the loop, and the
 * handler runs there. The destructor restores default handling and closes both ends.
 */
#include "app/TerminationSignal.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace qovane {
namespace {

// A signal handler may only do async-signal-safe work: it writes one byte that the event loop
// reads.
int signalPipe[2] = {-1, -1};

extern "C" void onTerminationSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

void setHandler(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

} // namespace

TerminationSignal::TerminationSignal(std::function<void()> handler) : handler_(std::move(handler)) {
    // If the pipe cannot be made, no handler is installed and the signals keep their default
    // action.
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        // Drains every pending byte, so several signals give one delivery and old bytes do not
        // wake the notifier again.
        while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
        }
        deliver();
    });
    setHandler(onTerminationSignal);
}

TerminationSignal::~TerminationSignal() {
    // Default handling comes back before the pipe closes, so a late signal does not write to a
    // closed descriptor.
    setHandler(SIG_DFL);
    delete notifier_;
    for (int& end : signalPipe) {
        if (end >= 0)
            ::close(end);
        end = -1;
    }
}

void TerminationSignal::deliver() {
    if (handler_)
        handler_();
}

} // namespace qovane
