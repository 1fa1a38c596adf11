/*
 * Each start gives the new flow a fresh shared flag while the slot keeps only a weak reference to
 * it. Cancelling sets the flag the coroutine still holds, and a finished flow's flag simply
 * expires.
 */
#include "engine/common/FlowSlot.h"

namespace qovane {

FlowTicket FlowSlot::start() {
    cancel();
    auto cancelled = std::make_shared<bool>(false);
    running_ = cancelled;
    return FlowTicket(std::move(cancelled));
}

void FlowSlot::cancel() {
    if (const std::shared_ptr<bool> running = running_.lock())
        *running = true;
    running_.reset();
}

bool FlowSlot::isRunning() const {
    const std::shared_ptr<bool> running = running_.lock();
    return running && !*running;
}

} // namespace qovane
