/*
 * Steps through the configured retry delays and runs one retry wait that can be cut short, showing
 * the link as retrying with its due instant and clearing that instant when the wait ends.
 */
#include "links/worker/retry_delays.hpp"

#include <algorithm>
#include <thread>

namespace sondrel::links {

namespace {
// How often a waiting link looks at its flags.
constexpr std::chrono::milliseconds flag_check_interval{100};
constexpr std::chrono::milliseconds empty_list_give_up_delay{30'000};
}  // namespace

// give_up_delay_ is taken from the list before the 1 s delay is added to an empty one: {1 s, 2 s,
// 5 s} gives 5 s, and an empty list gives 30 s.
RetryDelays::RetryDelays(std::vector<std::chrono::milliseconds> delays)
    : delays_(std::move(delays)), give_up_delay_(delays_.empty() ? empty_list_give_up_delay : delays_.back()) {
    if (delays_.empty()) delays_.push_back(std::chrono::seconds(1));
}

std::chrono::milliseconds RetryDelays::next_delay() {
    // With {1, 2, 5} s, calls return 1, 2, 5, 5, and so on; the index stops at the length.
    const auto delay = delays_[std::min(index_, delays_.size() - 1)];
    if (index_ < delays_.size()) ++index_;
    return delay;
}

bool retry_wait(LinkHandle& handle, const std::atomic<bool>& stop, const LinksOptions& options,
                std::chrono::milliseconds delay, std::optional<std::string> error) {
    const MonotonicTime deadline = MonotonicClock::now() + delay;
    {
        auto status = handle.lock_status();
        status->state = LinkState::Retrying;
        status->retry_at = deadline;
        if (status->connected_since) {
            status->connected_since.reset();
            status->since = MonotonicClock::now();
        }
        if (error) status->last_error = std::move(*error);
    }

    bool try_again = false;
    // A stop already set skips the wait and returns false at once.
    if (!stop.load()) {
        for (;;) {
            if (options.shutdown.load()) break;
            const MonotonicTime now = MonotonicClock::now();
            if (now >= deadline) {
                try_again = true;
                break;
            }
            // Sleeps at most 100 ms, so a stop or shutdown is seen within that time.
            std::this_thread::sleep_for(std::min<MonotonicClock::duration>(deadline - now, flag_check_interval));
            if (stop.load()) break;
        }
    }

    // The due instant is cleared whether the wait ran out or was ended.
    handle.lock_status()->retry_at.reset();
    return try_again;
}

}  // namespace sondrel::links
