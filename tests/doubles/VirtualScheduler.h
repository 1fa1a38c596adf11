#pragma once

#include "core/ports/Scheduler.h"

#include <QDateTime>

#include <memory>

namespace qovane {

// A scheduler whose clock moves only when a test moves it, so time-driven behaviour runs
// deterministically and instantly. Handlers run at exactly their due time; a coroutine's
// `co_await pause(ms)` ends when an advance reaches its due time.
class VirtualScheduler final : public Scheduler {
public:
    explicit VirtualScheduler(const QDateTime& start = defaultStart());
    ~VirtualScheduler() override;

    VirtualScheduler(const VirtualScheduler&) = delete;
    VirtualScheduler& operator=(const VirtualScheduler&) = delete;

    // A repeating timer counts at least one virtual millisecond per firing, so a 0 ms timer -
    // which Qt re-arms once per pass of the event loop - fires once per millisecond instead of
    // keeping an advance from ever finishing.
    std::unique_ptr<Timer> createTimer(int intervalMilliseconds, std::function<void()> onTimeout) override;

    // A 0 ms single shot is due at once: it runs in the next advance, even advance(0), after
    // whatever is running now.
    void singleShot(int delayMilliseconds, std::function<void()> action) override;

    QDateTime now() const override;

    // Moves the clock on without firing anything; what fell due fires at the next advance.
    void blockFor(int milliseconds) override;

    // Moves the clock on, firing every timer that falls due in time order; timers due at the
    // same moment fire in the order they were scheduled. A handler may advance too; the outer
    // advance then goes on from where the inner one left the clock.
    void advance(int milliseconds);
    // Moves the clock to the moment; a moment already passed changes nothing.
    void advanceTo(const QDateTime& moment);
    qint64 elapsedMs() const;

    static QDateTime defaultStart();

private:
    struct Clock;
    class ClockTimer;

    void runUntil(qint64 targetMs);

    std::shared_ptr<Clock> m_clock;
};

} // namespace qovane
