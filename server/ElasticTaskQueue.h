#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace qovane::service {

// The server's connection workers. The library hands every accepted connection to one task
// that holds its thread until the connection closes, and reads a request byte by byte with a
// timeout per read, so a client trickling one byte a second holds a worker indefinitely. With a
// fixed pool a few dozen such clients leave every other request waiting in the queue.
//
// This queue starts a thread whenever a task arrives and no worker is free, up to a cap, and
// lets a worker end after it has been idle for a while. A trickling connection then costs one
// sleeping thread (a few pages of memory) instead of a normal client's turn; the cap keeps the
// worst case bounded, and past it tasks wait as they would in a fixed pool. Shortening the read
// timeout instead would not help: one byte a second never trips a per-read timeout, and a
// shorter one would cut off genuine clients on slow links. How long a trickling request may
// hold its worker at all is BoundedServer's limit on the time of one request.
class ElasticTaskQueue : public httplib::TaskQueue {
public:
    ElasticTaskQueue(std::size_t maximumWorkers, std::chrono::milliseconds idleLifetime);
    ~ElasticTaskQueue() override;
    ElasticTaskQueue(const ElasticTaskQueue&) = delete;
    ElasticTaskQueue& operator=(const ElasticTaskQueue&) = delete;

    void enqueue(std::function<void()> task) override;
    // Runs the tasks still waiting, then ends every worker.
    void shutdown() override;

    std::size_t workerCount() const;

private:
    bool startWorker();
    void work();
    void joinEnded();

    const std::size_t maximumWorkers_;
    const std::chrono::milliseconds idleLifetime_;
    mutable std::mutex mutex_;
    std::condition_variable taskArrived_;
    std::deque<std::function<void()>> tasks_;
    std::map<std::thread::id, std::thread> workers_;
    // Workers that ended on their own, joined by the next enqueue or by shutdown.
    std::vector<std::thread> ended_;
    std::size_t idleWorkers_ = 0;
    bool shuttingDown_ = false;
};

} // namespace qovane::service
