#include "adapters/qt/QtScheduler.h"

#include <QThread>
#include <QTimer>

#include <algorithm>

namespace qovane {

namespace {

class QtTimer final : public Timer {
public:
    QtTimer(int intervalMilliseconds, std::function<void()> onTimeout) {
        m_timer.setInterval(intervalMilliseconds);
        // Re-armed before the handler runs, as on the virtual clock, so the next interval counts
        // from this firing whatever the handler does with its timer. The handler lives in the
        // connection, which Qt keeps alive while it runs, so a handler may destroy its own timer.
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [timer = &m_timer, onTimeout = std::move(onTimeout)] {
            timer->start();
            onTimeout();
        });
    }

    void start() override { m_timer.start(); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

    void setInterval(int milliseconds) override {
        m_timer.setInterval(milliseconds);
        if (m_timer.isActive()) {
            m_timer.start();
        }
    }

    int interval() const override { return m_timer.interval(); }

private:
    QTimer m_timer;
};

} // namespace

QtScheduler::QtScheduler() : m_context(std::make_unique<QObject>()) {}

QtScheduler::~QtScheduler() = default;

std::unique_ptr<Timer> QtScheduler::createTimer(int intervalMilliseconds, std::function<void()> onTimeout) {
    return std::make_unique<QtTimer>(intervalMilliseconds, std::move(onTimeout));
}

void QtScheduler::singleShot(int delayMilliseconds, std::function<void()> action) {
    // Precise: a coarse timer may fire up to 5% early, and pauses are single shots.
    QTimer::singleShot(std::max(0, delayMilliseconds), Qt::PreciseTimer, m_context.get(), std::move(action));
}

QDateTime QtScheduler::now() const {
    return QDateTime::currentDateTime();
}

void QtScheduler::blockFor(int milliseconds) {
    QThread::msleep(std::max(0, milliseconds));
}

} // namespace qovane
