#pragma once

#include <QDateTime>

#include <coroutine>
#include <functional>
#include <memory>

namespace qovane {

// A repeating timer owned by whoever created it; destroying it cancels it.
// Timers fire on the thread that runs the scheduler, one after the other; nothing waits inside
// a handler, so no handler ever runs inside another.
class Timer {
public:
    virtual ~Timer() = default;

    // Starts counting a full interval from now; restarts a running timer.
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

    // A running timer restarts with the new interval; a stopped one stays stopped.
    virtual void setInterval(int milliseconds) = 0;
    virtual int interval() const = 0;
};

// Everything the engine does with time goes through this port, so engine behaviour can run
// against a virtual clock in tests.
class Scheduler {
public:
    virtual ~Scheduler() = default;

    // The timer is created stopped.
    virtual std::unique_ptr<Timer> createTimer(int intervalMilliseconds, std::function<void()> onTimeout) = 0;

    // Runs the action once, after the delay, unless the scheduler is destroyed first.
    virtual void singleShot(int delayMilliseconds, std::function<void()> action) = 0;

    virtual QDateTime now() const = 0;

    // Waits for the given time without dispatching anything: no timer or window message runs
    // meanwhile, and timers that fell due run late, after it. For short waits whose caller
    // must not be re-entered.
    virtual void blockFor(int milliseconds) = 0;

    // `co_await scheduler.pause(ms)` suspends a coroutine for the given time on this scheduler's
    // clock; everything else keeps running meanwhile. A coroutine whose flow may be cancelled
    // checks that after the pause: the pause itself always ends (unless the scheduler dies).
    class Pause {
    public:
        Pause(Scheduler& scheduler, int milliseconds) : scheduler_(scheduler), milliseconds_(milliseconds) {}
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiting) {
            scheduler_.singleShot(milliseconds_, [waiting] { waiting.resume(); });
        }
        void await_resume() const noexcept {}

    private:
        Scheduler& scheduler_;
        int milliseconds_;
    };
    Pause pause(int milliseconds) { return Pause(*this, milliseconds); }
};

} // namespace qovane
