// The fixed record that every link thread, the supervisor and LAN discovery
// read: the timings (copied by each thread when it starts, so tests inject
// short ones), and the few values that threads share without a lock (cached
// MMSIs, the sentence total, the shutdown flag) as atomics.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "store/ais_store.hpp"

namespace sondrel::links {

using std::chrono::milliseconds;

struct LinkTimings {
    // Waits between reconnection attempts; the last one repeats for ever.
    std::vector<milliseconds> retry_delays{milliseconds(1000), milliseconds(2000), milliseconds(5000),
                                           milliseconds(10000), milliseconds(30000)};
    milliseconds silence_limit{90'000};
    milliseconds tcp_connect_timeout{3'000};
    milliseconds tcp_read_timeout{1'000};
    milliseconds udp_read_timeout{500};
    milliseconds baud_probe_window{3'000};
    milliseconds baud_probe_long_window{30'000};
    milliseconds serial_timeout{250};
    milliseconds serial_rescan_interval{3'000};
    milliseconds discovery_interval{60'000};
    milliseconds probe_connect_timeout{400};
    milliseconds probe_read_window{2'500};
    milliseconds auto_link_idle_limit{600'000};
    milliseconds own_mmsi_refresh_interval{30'000};
    std::uint16_t gpsd_port = 2947;
};

// An MMSI slot holds a 32-bit MMSI; anything wider (all ones) means none.
inline constexpr std::uint64_t no_mmsi = std::numeric_limits<std::uint64_t>::max();

inline std::optional<std::uint32_t> mmsi_of_slot(std::uint64_t slot) {
    if (slot > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return static_cast<std::uint32_t>(slot);
}

struct LinksOptions {
    explicit LinksOptions(AisStore ais_store, LinkTimings link_timings = {})
        : store(std::move(ais_store)), timings(std::move(link_timings)) {}
    LinksOptions(const LinksOptions&) = delete;
    LinksOptions& operator=(const LinksOptions&) = delete;

    // Where the link workers write their reports (the store of ais.sqlite3).
    const AisStore store;
    const LinkTimings timings;
    std::atomic<std::uint64_t> own_mmsi{no_mmsi};  // from the store's settings
    std::atomic<std::uint64_t> vdo_mmsi{no_mmsi};  // last seen in a VDO sentence
    std::atomic<std::uint64_t> sentences_total{0};
    std::atomic<bool> shutdown{false};
};

}  // namespace sondrel::links
