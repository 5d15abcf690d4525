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
// That bound may be longer than the owner can wait when the program ends:
// half a minute for a request to a silent server. So the end gives the
// group a deadline (end_by): the tasks ask past_deadline() while they wait
// on something outside (as the stop check of their requests), give that up
// once it holds, and end; what had come by then they still finish. In the
// application the shell ends the session's group this way once the event
// loop is over (the window closed), and then ends the process; tests
// destroy their groups, and wait there.
#pragma once

#include <atomic>
#include <chrono>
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

    // Sets the deadline, then waits for every task (wait_idle). A task that
    // asks past_deadline() ends soon after it; one that does not may still
    // take its own bound.
    void end_by(std::chrono::steady_clock::time_point deadline);

    // Whether the deadline of end_by has passed; never before end_by.
    // Safe to ask from any thread.
    bool past_deadline() const;

    // Tasks started and not yet ended.
    std::size_t running() const;

private:
    Runner runner_;
    mutable std::mutex mutex_;
    std::condition_variable idle_;
    std::size_t running_ = 0;
    // steady_clock ticks; the largest value until end_by.
    std::atomic<std::chrono::steady_clock::rep> deadline_{
        std::chrono::steady_clock::time_point::max().time_since_epoch().count()};
};

}  // namespace sondrel::platform
