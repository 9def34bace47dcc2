// The web server's bounded workers: a full queue is served by the caller, what was queued is
// still served at shutdown.
#include "web_task_queue.h"

#include <future>
#include <gtest/gtest.h>

namespace vantrel::server {
namespace {

TEST(BoundedTaskQueue, AFullQueueMakesTheCallerServeAndShutdownServesWhatWaits) {
    BoundedTaskQueue queue(1, 1);
    std::promise<void> started;
    std::promise<void> release;
    queue.enqueue([&] {
        started.set_value();
        release.get_future().wait();
    });
    started.get_future().wait(); // the one worker is busy
    std::thread::id queuedRanOn;
    queue.enqueue([&] { queuedRanOn = std::this_thread::get_id(); });
    std::thread::id overflowRanOn;
    queue.enqueue([&] { overflowRanOn = std::this_thread::get_id(); });
    EXPECT_EQ(overflowRanOn, std::this_thread::get_id())
        << "past the queue's length the caller serves the job before it returns";
    release.set_value();
    queue.shutdown();
    EXPECT_NE(queuedRanOn, std::thread::id{}) << "a queued job is served before the workers end";
    EXPECT_NE(queuedRanOn, std::this_thread::get_id());
}

} // namespace
} // namespace vantrel::server
