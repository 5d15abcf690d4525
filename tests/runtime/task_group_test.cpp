// A group's owner is never destroyed under the work it left running: the
// destructor waits for a task that is still going, also one that started
// late, and the default runner takes the work off the calling thread. The
// end gives the tasks a deadline to give up by.
#include "runtime/task_group.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <thread>

#include "runtime/async_runtime.hpp"
#include "support/wait_until.hpp"

namespace sondrel::platform {
namespace {

using sondrel::testing::ready_within;

TEST(TaskGroup, DestructionWaitsForTheTasksStillRunning) {
    AsyncRuntime runtime;
    std::promise<void> let_go;
    std::shared_future<void> released = let_go.get_future().share();
    std::atomic<int> ended{0};
    std::optional<TaskGroup> group(std::in_place, [&runtime](std::function<void()> task) {
        runtime.spawn_blocking(std::move(task));
    });
    for (int i = 0; i < 3; ++i) {
        group->spawn([released, &ended] {
            released.wait();
            ++ended;
        });
    }
    EXPECT_EQ(group->running(), 3U);
    auto destroyed = std::async(std::launch::async, [&group] { group.reset(); });
    EXPECT_FALSE(ready_within(destroyed, std::chrono::milliseconds(100)))
        << "the group went while its tasks ran";
    let_go.set_value();
    ASSERT_TRUE(ready_within(destroyed));
    EXPECT_EQ(ended.load(), 3);
}

TEST(TaskGroup, TheDefaultRunnerTakesTheWorkOffTheCallingThread) {
    TaskGroup group;
    std::promise<std::thread::id> ran_on;
    group.spawn([&ran_on] { ran_on.set_value(std::this_thread::get_id()); });
    group.wait_idle();
    EXPECT_NE(ran_on.get_future().get(), std::this_thread::get_id());
    EXPECT_EQ(group.running(), 0U);
}

// The end gives the tasks a deadline: a task waiting for something that
// never comes asks past_deadline() and gives up once it holds, and the end
// returns when it has. Nothing is past before the end.
TEST(TaskGroup, TheEndGivesItsTasksADeadline) {
    TaskGroup group;
    std::promise<void> never;
    std::future<void> answer = never.get_future();
    std::atomic<bool> gave_up{false};
    group.spawn([&] {
        while (answer.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
            if (group.past_deadline()) {
                gave_up = true;
                return;
            }
        }
    });
    EXPECT_FALSE(group.past_deadline());
    auto ended = std::async(std::launch::async, [&group] {
        group.end_by(std::chrono::steady_clock::now() + std::chrono::milliseconds(50));
    });
    ASSERT_TRUE(ready_within(ended)) << "the end waited past its deadline";
    EXPECT_TRUE(gave_up.load());
    EXPECT_TRUE(group.past_deadline());
    EXPECT_EQ(group.running(), 0U);
}

}  // namespace
}  // namespace sondrel::platform
