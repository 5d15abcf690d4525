// The record a running link shares with the rest of the system. The links
// manager creates it and reads it for the status; the link's own thread is
// the only writer of its status block, always under the status lock and
// always through the operations below, so a reader sees one consistent
// snapshot. Counters and the rate ring only grow or move forward: a restarted
// link gets a new handle.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "links/link_spec.hpp"
#include "links/worker/monotonic_seconds.hpp"
#include "time/utc_time.hpp"

namespace sondrel::links {

// The order is part of the contract (values 0 to 6).
enum class LinkState : std::uint8_t { Starting, Listening, Connecting, Connected, Retrying, Error, Stopped };

// "starting", "listening", "connecting", "connected", "retrying", "error", "stopped".
std::string_view link_state_text(LinkState state);

// Sentences counted in one monotonic second; a ring of 60 of these gives the
// rate per minute without allocating or cleaning up.
struct RateSlot {
    static constexpr std::uint64_t empty = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t second = empty;
    std::uint32_t count = 0;
};

inline constexpr std::size_t rate_ring_slots = 60;

struct LinkStatusBlock {
    std::string endpoint;
    std::optional<std::string> last_error;
    MonotonicTime created_at{};
    std::optional<MonotonicTime> retry_at;
    std::optional<MonotonicTime> since;  // last change into or out of an up state
    std::uint64_t sentences = 0;
    std::uint64_t bad_checksum = 0;
    std::uint64_t ais_messages = 0;
    std::uint64_t gps_fixes = 0;
    std::array<RateSlot, rate_ring_slots> rate_ring{};
    std::optional<UtcTime> last_message_at;
    std::optional<UtcTime> connected_since;
    bool probing = false;
    bool not_nmea = false;
    LinkState state = LinkState::Starting;
};

// Adds `sentences` to the slot of second `second` (slot = second mod 60): a
// slot of an older second is taken over, a count saturates at 2^32 - 1.
void count_rate(LinkStatusBlock& status, std::uint64_t second, std::uint32_t sentences);

// The sentences of the 60 seconds ending at `now_second` (t <= now, now - t <= 59).
std::uint32_t rate_per_minute(const LinkStatusBlock& status, std::uint64_t now_second);

class LinkHandle {
public:
    // A new link: state starting when enabled, stopped otherwise; counters 0,
    // rate ring empty, created now.
    LinkHandle(std::string link_id, std::string link_label, LinkOrigin link_origin, bool link_enabled,
               LinkKind link_kind, std::string endpoint);
    LinkHandle(const LinkHandle&) = delete;
    LinkHandle& operator=(const LinkHandle&) = delete;

    const std::string id;
    const std::string label;
    const LinkOrigin origin;
    const bool enabled;
    const LinkKind kind;

    // The status block under the status lock, for as long as the guard lives.
    class Locked {
    public:
        explicit Locked(std::mutex& mutex, LinkStatusBlock& status) : lock_(mutex), status_(status) {}
        LinkStatusBlock* operator->() const { return &status_; }
        LinkStatusBlock& operator*() const { return status_; }

    private:
        std::unique_lock<std::mutex> lock_;
        LinkStatusBlock& status_;
    };
    Locked lock_status() { return Locked(mutex_, status_); }

    // A copy of the whole status block, taken under one hold of the lock.
    LinkStatusBlock snapshot() const;

private:
    mutable std::mutex mutex_;
    LinkStatusBlock status_;
};

// State operations of a link thread. Each takes the status lock once.

// Up (listening for UDP, connected otherwise): clears the retry instant and
// the last error, stamps connectedSince and since; replaces the endpoint when given.
void set_link_up(LinkHandle& handle, LinkState up_state, std::optional<std::string> endpoint = std::nullopt);

// Connecting; the last error stays visible while the next attempt runs.
void set_connecting(LinkHandle& handle, std::optional<std::string> endpoint = std::nullopt);

// The connection, port or socket was lost: no longer up; the text becomes
// the last error. The state is left to the retry wait that follows.
void note_link_down(LinkHandle& handle, std::optional<std::string> error = std::nullopt);

// The last act of a link thread: stopped (unless the link gave up as not
// NMEA, which stays in error), no retry instant, not probing, not up.
void set_stopped(LinkHandle& handle);

void end_probing(LinkHandle& handle);

}  // namespace sondrel::links
