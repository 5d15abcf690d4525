// Links never give up on their own: after each failure they wait and try
// again, 1, 2, 5, 10 and then 30 s for ever, and start again at the first
// delay once a connection has delivered sentences. The wait itself must not
// hold up a stop: it looks at the stop and shutdown flags at least every
// 100 ms, and shows the user when the next attempt is due.
#pragma once

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "links/link_handle.hpp"
#include "links/link_options.hpp"

namespace sondrel::links {

class RetryDelays {
public:
    // An empty list becomes the single delay of 1 s.
    explicit RetryDelays(std::vector<std::chrono::milliseconds> delays);

    // The delay at min(index, length - 1); advances the index.
    std::chrono::milliseconds next_delay();
    // The last delay of the list, which repeats for ever.
    std::chrono::milliseconds last_delay() const { return delays_.back(); }
    // Back to the first delay: the link worked before it was lost.
    void reset() { index_ = 0; }

private:
    std::vector<std::chrono::milliseconds> delays_;
    std::size_t index_ = 0;
};

// Shows the link as retrying (with the given text as its last error), then
// waits `delay`. True when the wait ran out and the link should try again;
// false when the link's stop flag or the shutdown flag ended it.
bool retry_wait(LinkHandle& handle, const std::atomic<bool>& stop, const LinksOptions& options,
                std::chrono::milliseconds delay, std::optional<std::string> error = std::nullopt);

}  // namespace sondrel::links
