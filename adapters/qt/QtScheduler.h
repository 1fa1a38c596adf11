#pragma once

#include "core/ports/Scheduler.h"

#include <QObject>

#include <memory>

namespace qovane {

// Scheduler on Qt's event loop: timers and pauses are QTimers of the thread's one loop.
class QtScheduler final : public Scheduler {
public:
    QtScheduler();
    ~QtScheduler() override;

    QtScheduler(const QtScheduler&) = delete;
    QtScheduler& operator=(const QtScheduler&) = delete;

    std::unique_ptr<Timer> createTimer(int intervalMilliseconds, std::function<void()> onTimeout) override;
    void singleShot(int delayMilliseconds, std::function<void()> action) override;
    QDateTime now() const override;
    void blockFor(int milliseconds) override;

private:
    // Owns the single shots, so none reaches a destroyed scheduler.
    std::unique_ptr<QObject> m_context;
};

} // namespace qovane
