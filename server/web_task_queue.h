// The web server's workers: a few threads and a short queue of accepted connections. When the
// queue is full the listening thread serves the connection itself and accepts nothing meanwhile,
// so that a flood of connections waits in the kernel's backlog instead of holding descriptors
// the game's rooms need.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <httplib.h>
#include <mutex>
#include <thread>
#include <vector>

namespace vantrel::server {

class BoundedTaskQueue : public httplib::TaskQueue {
public:
    BoundedTaskQueue(std::size_t workers, std::size_t longestQueue);
    ~BoundedTaskQueue() override;
    BoundedTaskQueue(const BoundedTaskQueue&) = delete;
    BoundedTaskQueue& operator=(const BoundedTaskQueue&) = delete;

    void enqueue(std::function<void()> job) override;
    // Runs what is queued, then ends the workers.
    void shutdown() override;

private:
    void work();

    const std::size_t longestQueue_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

} // namespace vantrel::server
