#pragma once

#include <memory>

namespace qovane {

// A running flow's view of its own cancellation. Flows are coroutines that wait (for the
// service, a pause, the dial-up services); after every wait they ask whether they were
// cancelled meanwhile and, if so, end without changing anything. The ticket lives in the
// coroutine's frame, so asking stays safe even when the flow's owner is gone.
class FlowTicket {
public:
    bool cancelled() const { return *cancelled_; }

private:
    friend class FlowSlot;
    explicit FlowTicket(std::shared_ptr<bool> cancelled) : cancelled_(std::move(cancelled)) {}

    std::shared_ptr<bool> cancelled_;
};

// One kind of flow (sign-in, refresh, connect, ...): starting a flow cancels the one of the same
// kind that still runs, and so do cancel() and destroying the slot - a flow whose owner is gone
// never touches it again.
class FlowSlot {
public:
    FlowSlot() = default;
    FlowSlot(const FlowSlot&) = delete;
    FlowSlot& operator=(const FlowSlot&) = delete;
    ~FlowSlot() { cancel(); }

    FlowTicket start();
    void cancel();
    // A flow was started here, has not ended and was not cancelled.
    bool isRunning() const;

private:
    std::weak_ptr<bool> running_;
};

} // namespace qovane
