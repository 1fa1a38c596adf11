#include "server/ElasticTaskQueue.h"

#include <system_error>

namespace qovane::service {

ElasticTaskQueue::ElasticTaskQueue(std::size_t maximumWorkers, std::chrono::milliseconds idleLifetime)
    : maximumWorkers_(maximumWorkers), idleLifetime_(idleLifetime) {}

ElasticTaskQueue::~ElasticTaskQueue() {
    shutdown();
}

void ElasticTaskQueue::enqueue(std::function<void()> task) {
    joinEnded();
    std::lock_guard guard(mutex_);
    tasks_.push_back(std::move(task));
    if (tasks_.size() > idleWorkers_ && workers_.size() < maximumWorkers_ && startWorker())
        return;
    taskArrived_.notify_one();
}

// Called with the lock held. When the system refuses another thread, the task waits for a
// running worker as it would in a fixed pool, rather than the exception ending the service.
bool ElasticTaskQueue::startWorker() {
    try {
        // The new worker first takes the lock, so its handle is in place before it can end.
        std::thread worker([this] { work(); });
        const std::thread::id id = worker.get_id();
        workers_.emplace(id, std::move(worker));
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

void ElasticTaskQueue::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idleWorkers_;
        taskArrived_.wait_for(lock, idleLifetime_, [this] { return !tasks_.empty() || shuttingDown_; });
        --idleWorkers_;
        if (tasks_.empty()) {
            // Idle for its whole lifetime, or shutting down with nothing left to run. Shutdown
            // joins every worker still listed; one ending before then hands its handle over.
            if (!shuttingDown_) {
                auto self = workers_.find(std::this_thread::get_id());
                ended_.push_back(std::move(self->second));
                workers_.erase(self);
            }
            return;
        }
        std::function<void()> task = std::move(tasks_.front());
        tasks_.pop_front();
        lock.unlock();
        task();
        lock.lock();
    }
}

void ElasticTaskQueue::joinEnded() {
    std::vector<std::thread> ended;
    {
        std::lock_guard guard(mutex_);
        ended.swap(ended_);
    }
    for (std::thread& thread : ended)
        thread.join();
}

void ElasticTaskQueue::shutdown() {
    std::map<std::thread::id, std::thread> running;
    {
        std::lock_guard guard(mutex_);
        shuttingDown_ = true;
        running.swap(workers_);
    }
    taskArrived_.notify_all();
    for (auto& [id, thread] : running)
        thread.join();
    joinEnded();
}

std::size_t ElasticTaskQueue::workerCount() const {
    std::lock_guard guard(mutex_);
    return workers_.size();
}

} // namespace qovane::service
