/*
 * Passes jobs from the caller to waiting workers, with one mutex guarding both the queue and the
 * stop flag. Jobs run with the mutex released, on a worker or, when the queue is full or stopping,
 * inside enqueue(). The destructor shuts the queue down, so no worker outlives it.
 */
#include "web_task_queue.h"

namespace vantrel::server {

BoundedTaskQueue::BoundedTaskQueue(std::size_t workers, std::size_t longestQueue)
    : longestQueue_(longestQueue) {
    for (std::size_t i = 0; i < workers; ++i)
        workers_.emplace_back([this] { work(); });
}

BoundedTaskQueue::~BoundedTaskQueue() {
    shutdown();
}

void BoundedTaskQueue::enqueue(std::function<void()> job) {
    {
        const std::lock_guard lock(mutex_);
        // Counts waiting jobs only: with two busy workers and a limit of four, a seventh job runs
        // in the caller.
        if (!stopping_ && jobs_.size() < longestQueue_) {
            jobs_.push_back(std::move(job));
            wake_.notify_one();
            return;
        }
    }
    // Full: the caller (the listening thread) serves it, which holds back the next accept.
    job();
}

void BoundedTaskQueue::shutdown() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& worker : workers_)
        if (worker.joinable()) worker.join();
}

void BoundedTaskQueue::work() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            // A worker leaves only on an empty queue, so jobs queued before the stop still run.
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
    }
}

} // namespace vantrel::server
