// Work handed to the runtime that must end before its owner does.
//
// Some work outlives the call that began it: a token refresh goes on after
// the caller that needed it was stopped, and the service is told of a
// sign-out after the page was answered. Such work uses its owner's state,
// so the owner must not be destroyed under it. A TaskGroup counts the
// tasks it started and its destructor waits for the last of them to end.
// Each task must end by itself within a bound of its own (a request with a
// time limit, say); the group never cuts one short.
//
// In the application the owners live until the process ends and the wait
// never happens; tests destroy theirs, and wait there.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>

namespace sondrel::platform {

class TaskGroup {
public:
    // Where the tasks run; by default the blocking pool of the process's
    // runtime (async_runtime.hpp).
    using Runner = std::function<void(std::function<void()>)>;

    explicit TaskGroup(Runner runner = {});
    ~TaskGroup();  // wait_idle()

    TaskGroup(const TaskGroup&) = delete;
    TaskGroup& operator=(const TaskGroup&) = delete;

    void spawn(std::function<void()> task);

    // Returns once every task spawned so far has ended.
    void wait_idle();

    // Tasks started and not yet ended.
    std::size_t running() const;

private:
    Runner runner_;
    mutable std::mutex mutex_;
    std::condition_variable idle_;
    std::size_t running_ = 0;
};

}  // namespace sondrel::platform
