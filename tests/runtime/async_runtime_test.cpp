// The runtime's two pools as the commands use them: results and exceptions
// of run_blocking, a streaming task beside short ones, a clean shutdown.
#include "runtime/async_runtime.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "support/wait_until.hpp"

namespace sondrel::platform {
namespace {

using namespace std::chrono_literals;

using sondrel::testing::ready_within;

// run_blocking hands back the callable's result by value, including a move-only unique_ptr. A void
// callable gives back nothing.
TEST(AsyncRuntime, RunBlockingReturnsTheResult) {
    AsyncRuntime runtime;
    EXPECT_EQ(runtime.run_blocking([] { return std::string("scan done"); }), "scan done");
    // A move-only result comes back too.
    auto owned = runtime.run_blocking([] { return std::make_unique<int>(42); });
    ASSERT_NE(owned, nullptr);
    EXPECT_EQ(*owned, 42);
    int touched = 0;
    runtime.run_blocking([&] { touched = 1; });
    EXPECT_EQ(touched, 1);
}

TEST(AsyncRuntime, RunBlockingRunsOffTheCallingThread) {
    AsyncRuntime runtime;
    const auto caller = std::this_thread::get_id();
    // The callable runs on a pool thread, so its id differs from the test thread's.
    EXPECT_NE(runtime.run_blocking([] { return std::this_thread::get_id(); }), caller);
}

TEST(AsyncRuntime, RunBlockingRethrowsTheException) {
    AsyncRuntime runtime;
    // An exception thrown in the callable comes back out of run_blocking on the calling thread,
    // keeping its type and message.
    EXPECT_THROW(runtime.run_blocking([]() -> int { throw std::runtime_error("port in use"); }),
                 std::runtime_error);
    try {
        runtime.run_blocking([] { throw std::invalid_argument("bad port"); });
        FAIL() << "no exception";
    } catch (const std::invalid_argument& failure) {
        EXPECT_STREQ(failure.what(), "bad port");
    }
}

// One spawned task holds a task worker until it is released. A second spawned task that calls
// run_blocking must still get an answer, so run_blocking cannot depend on that held worker.
TEST(AsyncRuntime, TaskAwaitsBlockingWorkWhileOthersRun) {
    AsyncRuntime runtime;
    std::promise<void> stop_stream;
    std::shared_future<void> stream_stopped = stop_stream.get_future().share();
    // A streaming answer occupies a task worker for as long as it runs.
    runtime.spawn([stream_stopped] {
        EXPECT_TRUE(ready_within(stream_stopped)) << "the streaming task waited to be stopped";
    });

    std::promise<int> command_answer;
    auto answer = command_answer.get_future();
    runtime.spawn([&] {
        command_answer.set_value(runtime.run_blocking([] { return 5; }));
    });
    // The answer is awaited before the stream is released, so it can only arrive while the stream
    // still holds its worker. The stream is released before the assert, so a failure does not
    // leave it waiting.
    const bool answered = ready_within(answer);
    stop_stream.set_value();
    ASSERT_TRUE(answered) << "a command waited behind a streaming task";
    EXPECT_EQ(answer.get(), 5);
}

TEST(AsyncRuntime, SpawnBlockingRuns) {
    AsyncRuntime runtime;
    std::promise<void> ran;
    auto done = ran.get_future();
    runtime.spawn_blocking([&] { ran.set_value(); });
    EXPECT_TRUE(ready_within(done)) << "waited for the blocking task";
}

TEST(AsyncRuntime, ShutdownJoinsEveryThreadAndLaterWorkStillAnswers) {
    AsyncRuntime runtime;
    std::atomic<int> finished{0};
    for (int i = 0; i < 20; ++i) {
        runtime.spawn([&] {
            std::this_thread::sleep_for(1ms);
            ++finished;
        });
        runtime.spawn_blocking([&] { ++finished; });
    }
    // shutdown waits for all 40 queued tasks, 20 of each kind, to finish and joins the threads of
    // both pools.
    runtime.shutdown();
    EXPECT_EQ(finished.load(), 40);
    EXPECT_EQ(runtime.task_thread_count(), 0u);
    EXPECT_EQ(runtime.blocking_thread_count(), 0u);

    // spawn after shutdown runs nothing, as the unchanged count shows, yet run_blocking still
    // returns 9.
    runtime.spawn([&] { ++finished; });  // dropped, reported on stderr
    EXPECT_EQ(finished.load(), 40);
    EXPECT_EQ(runtime.run_blocking([] { return 9; }), 9);
}

// instance() returns the same object on every call.
TEST(AsyncRuntime, InstanceIsOneRuntime) {
    AsyncRuntime& first = AsyncRuntime::instance();
    EXPECT_EQ(&first, &AsyncRuntime::instance());
    EXPECT_EQ(first.run_blocking([] { return 1; }), 1);
}

}  // namespace
}  // namespace sondrel::platform
