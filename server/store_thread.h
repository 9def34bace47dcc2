// The database's one owner: a thread that runs what the io thread asks of the store, in the
// order asked. Writes queued while a commit is under way share the next commit, so a burst of
// settled games costs one sync to disk, and no sync ever stalls the io thread. Every write gets
// a ticket; the handler learns when a ticket (and all before it) is on disk.
#pragma once

#include "store.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace vantrel::server {

class StoreThread {
public:
    using Ticket = std::uint64_t;

    explicit StoreThread(Store store);
    // Runs and commits whatever is still queued.
    ~StoreThread();
    StoreThread(const StoreThread&) = delete;
    StoreThread& operator=(const StoreThread&) = delete;

    // Called on the store thread with the last ticket of every commit (also of a commit that
    // failed, which is logged: holding its frames back for ever would help nobody). It must
    // not call back into this object. Once this returns, the old handler is not running.
    void onDurable(std::function<void(Ticket)> handler);

    // Queues a write. It must leave the store as it was when it throws (one statement, or a
    // savepoint of its own); what it throws is logged.
    Ticket write(std::function<void(Store&)> work);

    // Runs `work` after every write queued before it, and waits for its answer. What it reads
    // includes those writes, committed or not: they are committed in order, so the database
    // always holds a prefix of what was asked. Never call it on the store thread.
    template <class Work> auto ask(Work work) -> decltype(work(std::declval<Store&>())) {
        using Answer = decltype(work(std::declval<Store&>()));
        std::packaged_task<Answer(Store&)> task(std::move(work));
        std::future<Answer> answer = task.get_future();
        enqueue(Job{[&task](Store& s) { task(s); }, false});
        return answer.get();
    }

private:
    struct Job {
        std::function<void(Store&)> work;
        bool writes = false;
    };

    void enqueue(Job job);
    void serve();
    void runBatch(std::vector<Job>& batch, Ticket lastTicket);

    Store store_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Job> queue_;
    Ticket issued_ = 0;
    bool stopping_ = false;
    std::function<void(Ticket)> durable_;
    std::thread thread_;
};

} // namespace vantrel::server
