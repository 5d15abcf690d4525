/*
 * Turns link states into their status words and keeps each link's status block. A ring of
 * per-second counts gives the sentences of the last minute, and each state change a link thread
 * makes takes one hold of the handle's status lock. The constructor sets the first state, snapshot
 * copies the block for readers, and set_stopped is the thread's last change.
 */
#include "links/worker/link_handle.hpp"

#include <utility>

namespace sondrel::links {

std::string_view link_state_text(LinkState state) {
    switch (state) {
        case LinkState::Starting: return "starting";
        case LinkState::Listening: return "listening";
        case LinkState::Connecting: return "connecting";
        case LinkState::Connected: return "connected";
        case LinkState::Retrying: return "retrying";
        case LinkState::Error: return "error";
        case LinkState::Stopped: return "stopped";
    }
    // A value outside the seven enumerators leaves the switch and reads as "error".
    return "error";
}

void count_rate(LinkStatusBlock& status, std::uint64_t second, std::uint32_t sentences) {
    // Second 125 lands in slot 5. If that slot still holds second 65 from a minute earlier, its
    // count is replaced rather than added to.
    RateSlot& slot = status.rate_ring[second % rate_ring_slots];
    if (slot.second == second) {
        const std::uint64_t sum = std::uint64_t{slot.count} + sentences;
        // The sum is taken in 64 bits so it cannot wrap: 4294967290 plus 10 stays at 4294967295.
        slot.count = sum > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                                      : static_cast<std::uint32_t>(sum);
    } else {
        slot.second = second;
        slot.count = sentences;
    }
}

std::uint32_t rate_per_minute(const LinkStatusBlock& status, std::uint64_t now_second) {
    std::uint32_t total = 0;
    for (const RateSlot& slot : status.rate_ring) {
        // Slots never written are left out, and so are seconds stamped after the reader took
        // now_second.
        if (slot.second == RateSlot::empty || slot.second > now_second) continue;
        // With now at 125, second 66 (125 - 66 = 59) is counted and second 65 is not, so exactly
        // 60 seconds are summed.
        if (now_second - slot.second <= rate_ring_slots - 1) total += slot.count;  // wraps like the status sum
    }
    return total;
}

LinkHandle::LinkHandle(std::string link_id, std::string link_label, LinkOrigin link_origin, bool link_enabled,
                       LinkKind link_kind, std::string endpoint)
    : id(std::move(link_id)),
      label(std::move(link_label)),
      origin(link_origin),
      enabled(link_enabled),
      kind(link_kind) {
    status_.endpoint = std::move(endpoint);
    status_.created_at = MonotonicClock::now();
    status_.state = enabled ? LinkState::Starting : LinkState::Stopped;
}

LinkStatusBlock LinkHandle::snapshot() const {
    // The whole block is copied under the lock, so counters, state and error come from the same
    // moment.
    std::lock_guard lock(mutex_);
    return status_;
}

void set_link_up(LinkHandle& handle, LinkState up_state, std::optional<std::string> endpoint) {
    const UtcTime now_utc = system_clock_now();
    auto status = handle.lock_status();
    status->state = up_state;
    status->retry_at.reset();
    status->last_error.reset();
    status->connected_since = now_utc;
    status->since = MonotonicClock::now();
    if (endpoint) status->endpoint = std::move(*endpoint);
}

void set_connecting(LinkHandle& handle, std::optional<std::string> endpoint) {
    auto status = handle.lock_status();
    status->state = LinkState::Connecting;
    status->retry_at.reset();
    if (endpoint) status->endpoint = std::move(*endpoint);
}

void note_link_down(LinkHandle& handle, std::optional<std::string> error) {
    auto status = handle.lock_status();
    // Since moves only on a real change out of an up state; a second loss while already down
    // leaves it alone.
    if (status->connected_since) {
        status->connected_since.reset();
        status->since = MonotonicClock::now();
    }
    if (error) status->last_error = std::move(*error);
}

void set_stopped(LinkHandle& handle) {
    auto status = handle.lock_status();
    // A link flagged not_nmea keeps the state it was given before.
    if (!status->not_nmea) status->state = LinkState::Stopped;
    status->retry_at.reset();
    status->probing = false;
    status->connected_since.reset();
}

void end_probing(LinkHandle& handle) {
    auto status = handle.lock_status();
    status->probing = false;
}

}  // namespace sondrel::links
