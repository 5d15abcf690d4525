// The elastic pool: long tasks never hold up a short one, idle workers are
// reused and retire, the bound holds, and shutdown lets queued work finish.
#include "runtime/worker_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <set>
#include <thread>

namespace sondrel::platform {
namespace {

using namespace std::chrono_literals;

// Generous: only a hung pool ever reaches it.
constexpr auto kPatience = 20s;

WorkerPoolLimits limits(std::size_t max_threads, std::chrono::milliseconds idle) {
    WorkerPoolLimits result;
    result.max_threads = max_threads;
    result.idle_timeout = idle;
    result.thread_name = "test-worker";
    return result;
}

// Waits until a condition holds, or fails the test after kPatience.
template <class Condition>
bool eventually(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

TEST(WorkerPool, ManyLongTasksDoNotStarveAShortOne) {
    WorkerPool pool(limits(256, 10s));
    std::promise<void> release_long;
    std::shared_future<void> released = release_long.get_future().share();
    constexpr int kLongTasks = 40;
    std::latch long_tasks_running(kLongTasks);
    for (int i = 0; i < kLongTasks; ++i) {
        ASSERT_TRUE(pool.submit([&, released] {
            long_tasks_running.count_down();
            released.wait();
        }));
    }
    long_tasks_running.wait();

    std::promise<int> short_done;
    auto short_result = short_done.get_future();
    ASSERT_TRUE(pool.submit([&] { short_done.set_value(7); }));
    ASSERT_EQ(short_result.wait_for(kPatience), std::future_status::ready)
        << "a short task waited behind long-running ones";
    EXPECT_EQ(short_result.get(), 7);

    release_long.set_value();
    pool.shutdown();
}

TEST(WorkerPool, AnIdleWorkerIsReused) {
    WorkerPool pool(limits(8, 10s));
    std::set<std::thread::id> threads_seen;
    for (int i = 0; i < 5; ++i) {
        std::promise<std::thread::id> ran;
        auto ran_on = ran.get_future();
        ASSERT_TRUE(pool.submit([&] { ran.set_value(std::this_thread::get_id()); }));
        ASSERT_EQ(ran_on.wait_for(kPatience), std::future_status::ready);
        threads_seen.insert(ran_on.get());
        // The worker is idle again once it waits for work; only then is it
        // guaranteed to be the one that takes the next task.
        ASSERT_TRUE(eventually([&] { return pool.idle_count() == 1; }));
    }
    EXPECT_EQ(threads_seen.size(), 1u);
}

TEST(WorkerPool, IdleWorkersRetire) {
    WorkerPool pool(limits(8, 20ms));
    std::latch all_running(4);
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(pool.submit([&] {
            all_running.count_down();
            all_running.wait();
        }));
    }
    all_running.wait();
    EXPECT_TRUE(eventually([&] { return pool.thread_count() == 0; }));

    // A retired pool starts again on demand.
    std::promise<void> ran;
    auto done = ran.get_future();
    ASSERT_TRUE(pool.submit([&] { ran.set_value(); }));
    EXPECT_EQ(done.wait_for(kPatience), std::future_status::ready);
}

TEST(WorkerPool, BeyondTheBoundTasksQueueAndStillRun) {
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
            while (now > seen && !most_at_once.compare_exchange_weak(seen, now)) {
            }
            released.wait();
            --running;
            ++finished;
        }));
    }
    EXPECT_LE(pool.thread_count(), 2u);
    release.set_value();
    ASSERT_TRUE(eventually([&] { return finished.load() == 6; }));
    EXPECT_LE(most_at_once.load(), 2);
}

TEST(WorkerPool, AThrowingTaskKeepsItsWorker) {
    WorkerPool pool(limits(1, 10s));
    ASSERT_TRUE(pool.submit([] { throw std::runtime_error("boom"); }));
    std::promise<void> ran;
    auto done = ran.get_future();
    ASSERT_TRUE(pool.submit([&] { ran.set_value(); }));
    EXPECT_EQ(done.wait_for(kPatience), std::future_status::ready);
}

TEST(WorkerPool, ShutdownFinishesQueuedTasksThenRefusesNewOnes) {
    WorkerPool pool(limits(1, 10s));
    std::atomic<int> finished{0};
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    ASSERT_TRUE(pool.submit([&, released] {
        released.wait();
        ++finished;
    }));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(pool.submit([&] { ++finished; }));

    std::thread releaser([&] {
        std::this_thread::sleep_for(20ms);
        release.set_value();
    });
    pool.shutdown();
    releaser.join();

    EXPECT_EQ(finished.load(), 4);
    EXPECT_EQ(pool.thread_count(), 0u);
    EXPECT_FALSE(pool.submit([&] { ++finished; }));
    EXPECT_EQ(finished.load(), 4);
}

TEST(WorkerPool, ATaskMaySubmitFurtherTasks) {
    WorkerPool pool(limits(4, 10s));
    std::promise<int> inner;
    auto inner_result = inner.get_future();
    ASSERT_TRUE(pool.submit([&] {
        EXPECT_TRUE(pool.submit([&] { inner.set_value(3); }));
    }));
    ASSERT_EQ(inner_result.wait_for(kPatience), std::future_status::ready);
    EXPECT_EQ(inner_result.get(), 3);
}

}  // namespace
}  // namespace sondrel::platform
