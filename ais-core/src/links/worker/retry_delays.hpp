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

#include "links/link_options.hpp"
#include "links/worker/link_handle.hpp"

namespace sondrel::links {

class RetryDelays {
public:
    // An empty list becomes the single delay of 1 s (the give-up delay of an
    // empty list is 30 s, see below).
    explicit RetryDelays(std::vector<std::chrono::milliseconds> delays);

    // The delay at min(index, length - 1); advances the index.
    std::chrono::milliseconds next_delay();
    // How long a manual serial link waits after no baud rate carried NMEA:
    // the last delay of the configured list, 30 s when that list is empty. It
    // is the longest wait the user configured, not the quick 1 s that stands
    // in for an empty list, since probing again at once would only find the
    // same garbage.
    std::chrono::milliseconds give_up_delay() const { return give_up_delay_; }
    // Back to the first delay: the link worked before it was lost.
    void reset() { index_ = 0; }

private:
    std::vector<std::chrono::milliseconds> delays_;
    std::chrono::milliseconds give_up_delay_;
    std::size_t index_ = 0;
};

// Shows the link as retrying (with the given text as its last error), then
// waits `delay`. True when the wait ran out and the link should try again;
// false when the link's stop flag or the shutdown flag ended it.
bool retry_wait(LinkHandle& handle, const std::atomic<bool>& stop, const LinksOptions& options,
                std::chrono::milliseconds delay, std::optional<std::string> error = std::nullopt);

}  // namespace sondrel::links
