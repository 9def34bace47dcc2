/*
 * Callers append jobs to queue_ under mutex_, and the worker swaps the whole queue out, so jobs
 * run with the lock free and a push never waits for the database. Each batch opens at most one
 * transaction.
 */
#include "store_thread.h"

#include "log.h"

#include <SQLiteCpp/SQLiteCpp.h>

namespace vantrel::server {

// thread_ is declared last, so the mutex, queue and flags exist before serve() touches them.
StoreThread::StoreThread(Store store) : store_(std::move(store)), thread_([this] { serve(); }) {}

StoreThread::~StoreThread() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void StoreThread::onDurable(std::function<void(Ticket)> handler) {
    std::lock_guard lock(mutex_);
    durable_ = std::move(handler);
}

StoreThread::Ticket StoreThread::write(std::function<void(Store&)> work) {
    Ticket ticket = 0;
    {
        std::lock_guard lock(mutex_);
        ticket = ++issued_;
        queue_.push_back(Job{std::move(work), true});
    }
    wake_.notify_one();
    return ticket;
}

void StoreThread::enqueue(Job job) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void StoreThread::serve() {
    for (;;) {
        std::vector<Job> batch;
        Ticket lastTicket = 0;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            // Tests the queue, not stopping_, so jobs still waiting at shutdown run first.
            if (queue_.empty()) return;
            batch.swap(queue_);
            // Read under the same lock as the swap: with writes 5 to 7 taken, this is 7, and a
            // later write gets 8 and the next batch.
            lastTicket = issued_;
        }
        runBatch(batch, lastTicket);
    }
}

void StoreThread::runBatch(std::vector<Job>& batch, Ticket lastTicket) {
    SQLite::Database& db = *store_.db;
    bool writes = false;
    for (Job& job : batch) {
        // The transaction opens with the first write, so that reads alone never wait for a
        // commit.
        try {
            if (job.writes && !writes) {
                db.exec("BEGIN IMMEDIATE");
                writes = true;
            }
            // A throwing write doesn't stop the batch; what an ask() throws goes into its future
            // instead.
            job.work(store_);
        } catch (const std::exception& ex) {
            logError(std::string("database: ") + ex.what());
        }
    }
    if (!writes) return;
    try {
        db.exec("COMMIT");
    } catch (const std::exception& ex) {
        logError(std::string("database: commit failed, its writes are lost: ") + ex.what());
        try {
            // A transaction left open would make the next batch's BEGIN fail.
            db.exec("ROLLBACK");
        } catch (const std::exception&) {
            // No transaction was left open.
        }
    }
    // Called under the lock, so that once onDurable has replaced the handler the old one is
    // never running.
    std::lock_guard lock(mutex_);
    if (durable_) durable_(lastTicket);
}

} // namespace vantrel::server
