// See task_group.hpp.
#include "runtime/task_group.hpp"

#include <utility>

#include "runtime/async_runtime.hpp"

namespace sondrel::platform {

TaskGroup::TaskGroup(Runner runner) : runner_(std::move(runner)) {
    if (!runner_) {
        runner_ = [](std::function<void()> task) { AsyncRuntime::instance().spawn_blocking(std::move(task)); };
    }
}

TaskGroup::~TaskGroup() { wait_idle(); }

void TaskGroup::spawn(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        ++running_;
    }
    runner_([this, task = std::move(task)] {
        task();
        // Told while the lock is held: the waiter in the destructor cannot
        // return, and the group cannot go, before this task lets go of it.
        std::lock_guard lock(mutex_);
        if (--running_ == 0) idle_.notify_all();
    });
}

void TaskGroup::wait_idle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return running_ == 0; });
}

void TaskGroup::end_by(std::chrono::steady_clock::time_point deadline) {
    deadline_ = deadline.time_since_epoch().count();
    wait_idle();
}

bool TaskGroup::past_deadline() const {
    return std::chrono::steady_clock::now().time_since_epoch().count() >= deadline_.load();
}

std::size_t TaskGroup::running() const {
    std::lock_guard lock(mutex_);
    return running_;
}

}  // namespace sondrel::platform
