// The elastic pool: long tasks never hold up a short one, idle workers are
// reused and retire, the bound holds, and shutdown lets queued work finish.
#include "runtime/worker_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <set>
#include <thread>

#include "support/wait_until.hpp"

namespace sondrel::platform {
namespace {

using namespace std::chrono_literals;
using sondrel::testing::ready_within;
using sondrel::testing::wait_until;

// Builds limits for one test: a cap on threads, how long an idle worker waits for work before it
// retires, and a thread name.
WorkerPoolLimits limits(std::size_t max_threads, std::chrono::milliseconds idle) {
    WorkerPoolLimits result;
    result.max_threads = max_threads;
    result.idle_timeout = idle;
    result.thread_name = "test-worker";
    return result;
}

// 40 tasks block until released, well under the cap of 256. A 41st, short task must still run, so
// the pool has to start another worker rather than queue it behind the busy ones.
TEST(WorkerPool, ManyLongTasksDoNotStarveAShortOne) {
    WorkerPool pool(limits(256, 10s));
    std::promise<void> release_long;
    std::shared_future<void> released = release_long.get_future().share();
    constexpr int kLongTasks = 40;
    std::atomic<int> long_tasks_running{0};
    for (int i = 0; i < kLongTasks; ++i) {
        ASSERT_TRUE(pool.submit([&, released] {
            ++long_tasks_running;
            EXPECT_TRUE(ready_within(released)) << "a long task waited to be let go";
        }));
    }
    // All 40 running at once shows that 40 workers exist before the short task is submitted.
    EXPECT_TRUE(wait_until([&] { return long_tasks_running.load() == kLongTasks; }))
        << "waited for every long task to start";

    std::promise<int> short_done;
    auto short_result = short_done.get_future();
    ASSERT_TRUE(pool.submit([&] { short_done.set_value(7); }));
    const bool short_ran = ready_within(short_result);
    // Released before the assert, so a failure does not leave 40 workers blocked at shutdown.
    release_long.set_value();
    ASSERT_TRUE(short_ran) << "a short task waited behind long-running ones";
    EXPECT_EQ(short_result.get(), 7);
    pool.shutdown();
}

// Five tasks run one after another, each submitted only once the worker is idle again, and all
// must run on the same thread.
TEST(WorkerPool, AnIdleWorkerIsReused) {
    WorkerPool pool(limits(8, 10s));
    std::set<std::thread::id> threads_seen;
    for (int i = 0; i < 5; ++i) {
        std::promise<std::thread::id> ran;
        auto ran_on = ran.get_future();
        ASSERT_TRUE(pool.submit([&] { ran.set_value(std::this_thread::get_id()); }));
        ASSERT_TRUE(ready_within(ran_on)) << "waited for task " << i;
        threads_seen.insert(ran_on.get());
        // The worker is idle again once it waits for work; only then is it
        // guaranteed to be the one that takes the next task.
        ASSERT_TRUE(wait_until([&] { return pool.idle_count() == 1; })) << "waited for the worker to be idle";
    }
    EXPECT_EQ(threads_seen.size(), 1u);
}

// Four tasks each wait until all four are running, which forces four workers. With a 20 ms idle
// timeout, all four then retire and thread_count falls to 0.
TEST(WorkerPool, IdleWorkersRetire) {
    WorkerPool pool(limits(8, 20ms));
    std::atomic<int> running{0};
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(pool.submit([&] {
            ++running;
            EXPECT_TRUE(wait_until([&] { return running.load() == 4; })) << "a task waited for the other three";
        }));
    }
    EXPECT_TRUE(wait_until([&] { return running.load() == 4; })) << "waited for four tasks at once";
    EXPECT_TRUE(wait_until([&] { return pool.thread_count() == 0; })) << "waited for the idle workers to retire";

    // A retired pool starts again on demand.
    std::promise<void> ran;
    auto done = ran.get_future();
    // The pool must start a worker again after it has dropped to zero.
    ASSERT_TRUE(pool.submit([&] { ran.set_value(); }));
    EXPECT_TRUE(ready_within(done)) << "waited for a task after the workers retired";
}

TEST(WorkerPool, BeyondTheBoundTasksQueueAndStillRun) {
    // With a cap of 2 and six blocking tasks, four of them must wait in the queue.
    WorkerPool pool(limits(2, 10s));
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> running{0};
    std::atomic<int> most_at_once{0};
    std::atomic<int> finished{0};
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(pool.submit([&, released] {
            const int now = ++running;
            int seen = most_at_once.load();
            // Raises most_at_once to now unless it already holds a larger value. On failure,
            // compare_exchange_weak reloads seen, so the loop retries against the newest value.
            while (now > seen && !most_at_once.compare_exchange_weak(seen, now)) {
            }
            EXPECT_TRUE(ready_within(released)) << "a task waited to be let go";
            --running;
            ++finished;
        }));
    }
    // Checked while the first tasks are blocking, so the cap is observed under load.
    EXPECT_LE(pool.thread_count(), 2u);
    release.set_value();
    ASSERT_TRUE(wait_until([&] { return finished.load() == 6; })) << "waited for the six tasks";
    // Never more than two ran together, yet all six finished.
    EXPECT_LE(most_at_once.load(), 2);
}

TEST(WorkerPool, AThrowingTaskKeepsItsWorker) {
    // With a single worker, the task after a throwing one still runs, so the exception does not
    // end that worker.
    WorkerPool pool(limits(1, 10s));
    ASSERT_TRUE(pool.submit([] { throw std::runtime_error("boom"); }));
    std::promise<void> ran;
    auto done = ran.get_future();
    ASSERT_TRUE(pool.submit([&] { ran.set_value(); }));
    EXPECT_TRUE(ready_within(done)) << "waited for the task after the throwing one";
}

TEST(WorkerPool, ShutdownFinishesQueuedTasksThenRefusesNewOnes) {
    WorkerPool pool(limits(1, 10s));
    std::atomic<int> finished{0};
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    ASSERT_TRUE(pool.submit([&, released] {
        EXPECT_TRUE(ready_within(released)) << "the first task waited to be let go";
        ++finished;
    }));
    // Three quick tasks queue behind the blocked one on the single worker.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(pool.submit([&] { ++finished; }));

    // Releases the first task 20 ms later, while shutdown is already waiting.
    std::thread releaser([&] {
        std::this_thread::sleep_for(20ms);
        release.set_value();
    });
    // shutdown returns only after the blocked task and the three queued ones have finished.
    pool.shutdown();
    releaser.join();

    EXPECT_EQ(finished.load(), 4);
    EXPECT_EQ(pool.thread_count(), 0u);
    // After shutdown, submit returns false and the task never runs.
    EXPECT_FALSE(pool.submit([&] { ++finished; }));
    EXPECT_EQ(finished.load(), 4);
}

TEST(WorkerPool, ATaskMaySubmitFurtherTasks) {
    WorkerPool pool(limits(4, 10s));
    std::promise<int> inner;
    auto inner_result = inner.get_future();
    // submit called from inside a running task succeeds, and the inner task runs.
    ASSERT_TRUE(pool.submit([&] {
        EXPECT_TRUE(pool.submit([&] { inner.set_value(3); }));
    }));
    ASSERT_TRUE(ready_within(inner_result)) << "waited for the task submitted by a task";
    EXPECT_EQ(inner_result.get(), 3);
}

}  // namespace
}  // namespace sondrel::platform
