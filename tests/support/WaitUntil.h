#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <functional>

namespace qovane::testing {

// Runs the real event loop until `done` holds or the real-time limit passes; answers whether it
// holds. For flows that wait on real sockets (the loopback service); virtual time still moves
// only when the test advances it.
inline bool waitUntil(const std::function<bool()>& done, int limitMs = 10000) {
    const QDeadlineTimer deadline(limitMs);
    // Wakes the wait below now and then, so the limit is noticed when nothing else happens.
    QTimer wakeUp;
    wakeUp.start(20);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

} // namespace qovane::testing
