#include "adapters/qt/QtScheduler.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace qovane {

namespace {

class QtTimer final : public Timer {
public:
    QtTimer(int intervalMilliseconds, std::function<void()> onTimeout) {
        m_timer.setInterval(intervalMilliseconds);
        // Qt never delivers a timer to itself while that timer's handler is still running (for
        // instance inside a nested loop). Restarting first gives the timer a fresh registration, so
        // a handler that pauses sees its own timer fire again, as the Timer contract promises.
        // The handler lives in the connection, which Qt keeps alive while it runs, so a handler
        // may destroy its own timer.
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

QtScheduler::QtScheduler() : m_context(std::make_unique<QObject>()) {
    // exec() resets the "loops must exit" state when the main loop returns, so a pause that
    // starts after that can only learn about the quit from this signal.
    if (const QCoreApplication* application = QCoreApplication::instance()) {
        QObject::connect(application, &QCoreApplication::aboutToQuit, m_context.get(),
                         [this] { m_quitRequested = true; });
    }
}

QtScheduler::~QtScheduler() = default;

std::unique_ptr<Timer> QtScheduler::createTimer(int intervalMilliseconds, std::function<void()> onTimeout) {
    return std::make_unique<QtTimer>(intervalMilliseconds, std::move(onTimeout));
}

void QtScheduler::singleShot(int delayMilliseconds, std::function<void()> action) {
    QTimer::singleShot(std::max(0, delayMilliseconds), m_context.get(), std::move(action));
}

QDateTime QtScheduler::now() const {
    return QDateTime::currentDateTime();
}

void QtScheduler::blockFor(int milliseconds) {
    QThread::msleep(std::max(0, milliseconds));
}

void QtScheduler::pauseWithMessages(int milliseconds) {
    if (QCoreApplication::instance() == nullptr || isQuitting()) {
        return;
    }

    QEventLoop loop;
    bool deadlineReached = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        deadlineReached = true;
        loop.quit();
    });
    deadline.start(std::max(0, milliseconds));
    loop.exec();

    // Nobody else knows this loop, so it can only end early through QCoreApplication::exit()
    // (which quit() reaches once the main loop runs and the quit is accepted): that ends every
    // running loop and makes new ones return at once. Watching the loop rather than the Quit
    // event also ignores a quit that a window refused.
    if (!deadlineReached) {
        m_quitRequested = true;
    }
}

bool QtScheduler::isQuitting() const {
    return m_quitRequested || QCoreApplication::closingDown();
}

} // namespace qovane
