#pragma once

#include <QCoreApplication>
#include <QTimer>

#include <coroutine>
#include <functional>
#include <memory>
#include <utility>

namespace qovane {

// Lets a coroutine wait for something that reports its end through a callback: the coroutine
// awaits the completion, whatever ends calls the finisher. An end reported before the wait lets
// the wait pass at once. The coroutine goes on from the application's event loop, never inside
// the finisher's caller (a signal handler, or an engine in the middle of its own work).
class Completion {
public:
    std::function<void()> finisher() const {
        return [state = state_] {
            if (state->done)
                return;
            state->done = true;
            if (const std::coroutine_handle<> waiting = std::exchange(state->waiting, {}))
                QTimer::singleShot(0, QCoreApplication::instance(), [waiting] { waiting.resume(); });
        };
    }

    bool await_ready() const noexcept { return state_->done; }
    void await_suspend(std::coroutine_handle<> waiting) { state_->waiting = waiting; }
    void await_resume() const noexcept {}

private:
    struct State {
        bool done = false;
        std::coroutine_handle<> waiting;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace qovane
