// Waiting for something another thread does. Every wait of a test has a
// limit, so that a fault that loses a wake-up, a cancel or an answer fails
// the test with a message saying what it waited for, instead of holding it
// until CTest kills it minutes later. The limit is far beyond what any of
// these waits needs, also in a sanitizer build on a loaded two-core
// machine: reaching it means a hang, not slowness. Each form returns
// whether the wait succeeded; the caller says what it waited for, e.g.
//     ASSERT_TRUE(ready_within(answer)) << "waited for the second answer";
// A plain header without GoogleTest: the fake backend, which the
// benchmarks use too, waits through it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <utility>

namespace sondrel::testing {

inline constexpr std::chrono::seconds kWaitLimit{20};

// Polls `condition` every 2 ms until it holds or `limit` has passed.
inline bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit = kWaitLimit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return condition();
}

// Whether a std::future or std::shared_future has its value (or exception)
// within `limit`; get() then returns at once.
template <class Future>
bool ready_within(const Future& future, std::chrono::milliseconds limit = kWaitLimit) {
    return future.wait_for(limit) == std::future_status::ready;
}

// Waits on `changed` (with `lock` held on its mutex) until `ready` holds;
// false when it still does not after `limit`.
template <class Ready>
bool notified_within(std::condition_variable& changed, std::unique_lock<std::mutex>& lock, Ready ready,
                     std::chrono::milliseconds limit = kWaitLimit) {
    return changed.wait_for(lock, limit, std::move(ready));
}

}  // namespace sondrel::testing
