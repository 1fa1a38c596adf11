#include "tests/doubles/VirtualScheduler.h"

#include <QDate>
#include <QTime>

#include <algorithm>
#include <map>

namespace qovane {

// Shared with the timers, so a timer that outlives its scheduler just goes quiet.
struct VirtualScheduler::Clock {
    struct Entry {
        qint64 dueMs = 0;
        // Breaks ties between entries due at the same moment: earlier scheduled fires first.
        quint64 scheduledOrder = 0;
        // 0 for a single shot.
        qint64 repeatMs = 0;
        // Shared so a handler stays alive while it runs even if it cancels or destroys its timer.
        std::shared_ptr<const std::function<void()>> action;
    };

    QDateTime start;
    qint64 elapsedMs = 0;
    quint64 nextScheduledOrder = 0;
    quint64 nextEntryId = 1;
    std::map<quint64, Entry> entries;

    void schedule(quint64 entryId, qint64 delayMs, qint64 repeatMs,
                  std::shared_ptr<const std::function<void()>> action) {
        entries[entryId] = Entry{elapsedMs + delayMs, nextScheduledOrder++, repeatMs, std::move(action)};
    }

    std::map<quint64, Entry>::iterator firstDueBy(qint64 limitMs) {
        auto first = entries.end();
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            const Entry& entry = it->second;
            if (entry.dueMs > limitMs) {
                continue;
            }
            if (first == entries.end() || entry.dueMs < first->second.dueMs ||
                (entry.dueMs == first->second.dueMs && entry.scheduledOrder < first->second.scheduledOrder)) {
                first = it;
            }
        }
        return first;
    }
};

namespace {

qint64 repeatPeriodMs(int intervalMilliseconds) {
    return std::max(1, intervalMilliseconds);
}

} // namespace

class VirtualScheduler::ClockTimer final : public Timer {
public:
    ClockTimer(std::weak_ptr<Clock> clock, quint64 entryId, int intervalMilliseconds, std::function<void()> onTimeout)
        : m_clock(std::move(clock)), m_entryId(entryId), m_interval(intervalMilliseconds),
          m_onTimeout(std::make_shared<const std::function<void()>>(std::move(onTimeout))) {}

    ~ClockTimer() override { stop(); }

    void start() override {
        if (const auto clock = m_clock.lock()) {
            const qint64 period = repeatPeriodMs(m_interval);
            clock->schedule(m_entryId, period, period, m_onTimeout);
        }
    }

    void stop() override {
        if (const auto clock = m_clock.lock()) {
            clock->entries.erase(m_entryId);
        }
    }

    bool isActive() const override {
        const auto clock = m_clock.lock();
        return clock && clock->entries.contains(m_entryId);
    }

    void setInterval(int milliseconds) override {
        m_interval = milliseconds;
        if (isActive()) {
            start();
        }
    }

    int interval() const override { return m_interval; }

private:
    std::weak_ptr<Clock> m_clock;
    quint64 m_entryId;
    int m_interval;
    std::shared_ptr<const std::function<void()>> m_onTimeout;
};

VirtualScheduler::VirtualScheduler(const QDateTime& start) : m_clock(std::make_shared<Clock>()) {
    m_clock->start = start;
}

VirtualScheduler::~VirtualScheduler() = default;

QDateTime VirtualScheduler::defaultStart() {
    return QDateTime(QDate(2026, 1, 1), QTime(8, 0));
}

std::unique_ptr<Timer> VirtualScheduler::createTimer(int intervalMilliseconds, std::function<void()> onTimeout) {
    return std::make_unique<ClockTimer>(m_clock, m_clock->nextEntryId++, intervalMilliseconds, std::move(onTimeout));
}

void VirtualScheduler::singleShot(int delayMilliseconds, std::function<void()> action) {
    m_clock->schedule(m_clock->nextEntryId++, std::max(0, delayMilliseconds), 0,
                      std::make_shared<const std::function<void()>>(std::move(action)));
}

QDateTime VirtualScheduler::now() const {
    return m_clock->start.addMSecs(m_clock->elapsedMs);
}

void VirtualScheduler::blockFor(int milliseconds) {
    m_clock->elapsedMs += std::max(0, milliseconds);
}

void VirtualScheduler::advance(int milliseconds) {
    runUntil(m_clock->elapsedMs + std::max(0, milliseconds));
}

void VirtualScheduler::advanceTo(const QDateTime& moment) {
    runUntil(std::max(m_clock->elapsedMs, m_clock->start.msecsTo(moment)));
}

qint64 VirtualScheduler::elapsedMs() const {
    return m_clock->elapsedMs;
}

// A handler may advance the clock itself (a test's stand-in for code that spins the event loop)
// and so re-enter here; each run only ever moves the clock forwards, so an outer run resumes from
// wherever an inner one left the clock.
void VirtualScheduler::runUntil(qint64 targetMs) {
    // A handler may destroy this scheduler; the clock must outlive the loop below.
    const std::shared_ptr<Clock> clock = m_clock;

    while (true) {
        const auto due = clock->firstDueBy(targetMs);
        if (due == clock->entries.end()) {
            break;
        }
        Clock::Entry& entry = due->second;
        clock->elapsedMs = std::max(clock->elapsedMs, entry.dueMs);
        const auto action = entry.action;
        // Re-armed before the handler runs, so the handler can stop or restart its own timer and
        // an advance inside it sees the timer fire again.
        if (entry.repeatMs > 0) {
            entry.dueMs = clock->elapsedMs + entry.repeatMs;
            entry.scheduledOrder = clock->nextScheduledOrder++;
        } else {
            clock->entries.erase(due);
        }
        (*action)();
    }

    clock->elapsedMs = std::max(clock->elapsedMs, targetMs);
}

} // namespace qovane
