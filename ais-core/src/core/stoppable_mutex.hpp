// A mutex whose waiter can give up: a thread that waits for it while the
// holder is busy (a token refresh that takes seconds, say) asks its own
// stop check about ten times a second and leaves without the lock once the
// check holds, instead of waiting out the holder.
//
// std::timed_mutex would do, but its timed wait goes through a call that
// the thread sanitizer of this toolchain does not see, which then reports
// every use as a race; a plain mutex, a flag and a condition variable are
// seen. It meets the standard's Lockable, so std::lock_guard and
// std::unique_lock hold it as they hold a std::mutex.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace sondrel {

class StoppableMutex {
public:
    static constexpr std::chrono::milliseconds kStopPoll{100};

    StoppableMutex() = default;
    StoppableMutex(const StoppableMutex&) = delete;
    StoppableMutex& operator=(const StoppableMutex&) = delete;

    void lock() {
        std::unique_lock guard(mutex_);
        released_.wait(guard, [this] { return !held_; });
        held_ = true;
    }

    bool try_lock() {
        std::lock_guard guard(mutex_);
        if (held_) return false;
        held_ = true;
        return true;
    }

    // Takes the mutex, or gives up within about kStopPoll once `stop` holds
    // (false, not taken). `stop` is asked only while the mutex is held by
    // another thread: a free mutex is taken whatever it says.
    bool lock_unless(const std::function<bool()>& stop) {
        std::unique_lock guard(mutex_);
        while (held_) {
            if (stop && stop()) return false;
            released_.wait_for(guard, kStopPoll, [this] { return !held_; });
        }
        held_ = true;
        return true;
    }

    void unlock() {
        {
            std::lock_guard guard(mutex_);
            held_ = false;
        }
        released_.notify_one();
    }

private:
    std::mutex mutex_;
    std::condition_variable released_;
    bool held_ = false;
};

}  // namespace sondrel
