#pragma once

#include "core/ports/Scheduler.h"

#include <QObject>

#include <memory>

namespace qovane {

// Scheduler on Qt's event loop: timers are QTimers and pauses run a nested QEventLoop, so the
// interface keeps painting and timers fire while a handler waits.
class QtScheduler final : public Scheduler {
public:
    QtScheduler();
    ~QtScheduler() override;

    QtScheduler(const QtScheduler&) = delete;
    QtScheduler& operator=(const QtScheduler&) = delete;

    std::unique_ptr<Timer> createTimer(int intervalMilliseconds, std::function<void()> onTimeout) override;
    void singleShot(int delayMilliseconds, std::function<void()> action) override;
    QDateTime now() const override;
    void pauseWithMessages(int milliseconds) override;
    void blockFor(int milliseconds) override;

    // True once the application has been asked to exit (or is tearing down); pauses no longer wait.
    bool isQuitting() const;

private:
    // Owns the single shots and the quit notification, so neither reaches a destroyed scheduler.
    std::unique_ptr<QObject> m_context;
    bool m_quitRequested = false;
};

} // namespace qovane
