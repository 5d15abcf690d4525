/*
 * Copies each link's counters and times into plain LinkStatus values that the JSON writer turns
 * into the link commands' answer. link_status_at reads one link under its status lock.
 * links_status walks the manager's table under the manager lock, feeding one pair of clock
 * readings to every link, then sorts the result and matches serial devices to running links. Only
 * after that lock is released does it ask the store for the live vessel count.
 */
#include "links/links_status.hpp"

#include <algorithm>

#include "store/ais_queries.hpp"
#include "time/store_time.hpp"

namespace sondrel::links {
namespace {

// The sort key for kinds. A value outside the four listed kinds ranks 4, after UDP.
int kind_rank(LinkKind kind) {
    switch (kind) {
        case LinkKind::Serial: return 0;
        case LinkKind::Tcp: return 1;
        case LinkKind::Gpsd: return 2;
        case LinkKind::Udp: return 3;
    }
    return 4;
}

// The states that count a serial link as holding its device. A port whose link is in any other
// state shows as free.
bool is_active(LinkState state) {
    return state == LinkState::Starting || state == LinkState::Listening || state == LinkState::Connecting ||
           state == LinkState::Connected || state == LinkState::Retrying;
}

// An absent time stays absent, so the JSON key becomes null rather than an empty text.
std::optional<std::string> time_text(const std::optional<UtcTime>& time) {
    if (!time) return std::nullopt;
    return format_store_time(*time);
}

}  // namespace

// Any retry instant at or before now gives 0, never a negative count.
std::uint32_t retry_seconds_left(MonotonicTime retry_at, MonotonicTime now) {
    if (retry_at <= now) return 0;
    // The cast truncates to whole milliseconds first, so 1000.6 ms counts as 1000 ms and gives 1
    // s.
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(retry_at - now).count();
    // Ceiling division: 1001 ms gives (1001 + 999) / 1000 = 2 s, and exactly 1000 ms gives 1 s.
    const auto seconds = (millis + 999) / 1000;
    // Clamped so a far-off retry instant cannot wrap the 32-bit result.
    return static_cast<std::uint32_t>(std::min<long long>(seconds, UINT32_MAX));
}

// The identity fields come from the handle without the status lock.
LinkStatus link_status_at(LinkHandle& handle, MonotonicTime now, std::uint64_t now_second) {
    LinkStatus out;
    out.id = handle.id;
    out.kind = handle.kind;
    out.origin = handle.origin;
    out.label = handle.label;
    out.enabled = handle.enabled;
    // The guard lives until the return, so the counters, times, rate and retry countdown all come
    // from one moment of the worker's status.
    const auto status = handle.lock_status();
    out.endpoint = status->endpoint;
    out.state = status->state;
    out.sentences = status->sentences;
    out.bad_checksum = status->bad_checksum;
    out.ais_messages = status->ais_messages;
    out.gps_fixes = status->gps_fixes;
    out.rate_per_min = rate_per_minute(*status, now_second);
    out.last_message_at = time_text(status->last_message_at);
    out.connected_since = time_text(status->connected_since);
    out.last_error = status->last_error;
    // The countdown is set only while retrying and with a retry instant; otherwise retry_in_sec
    // stays empty.
    if (status->state == LinkState::Retrying && status->retry_at) {
        out.retry_in_sec = retry_seconds_left(*status->retry_at, now);
    }
    return out;
}

LinkStatus link_status(LinkHandle& handle) {
    // Reads both clocks itself; links_status instead reads them once for all links so that every
    // rate refers to the same second.
    return link_status_at(handle, MonotonicClock::now(), monotonic_seconds());
}

void sort_link_statuses(std::vector<LinkStatus>& links) {
    std::stable_sort(links.begin(), links.end(), [](const LinkStatus& a, const LinkStatus& b) {
        const int rank_a = kind_rank(a.kind), rank_b = kind_rank(b.kind);
        if (rank_a != rank_b) return rank_a < rank_b;
        // With rank and id equal, stable_sort keeps the map's order.
        return a.id < b.id;  // std::string compares bytes as unsigned char
    });
}

LinksStatus links_status(LinksManager& manager) {
    LinksStatus out;
    {
        // The manager lock is held for the whole block, and link_status_at takes each link's
        // status lock inside it, so the order is always manager lock, then link lock.
        auto state = manager.lock_state();
        const MonotonicTime now = MonotonicClock::now();
        const std::uint64_t now_second = monotonic_seconds();
        bool probing = false;
        out.links.reserve(state->links.size());
        for (auto& [id, entry] : state->links) {
            out.links.push_back(link_status_at(*entry.handle, now, now_second));
            // A second, separate hold of the status lock, so the probing flag may be a moment
            // newer than the copied status.
            probing = probing || entry.handle->lock_status()->probing;
        }
        sort_link_statuses(out.links);
        // A nonzero counter means a discovery pass is running.
        out.scanning = state->scanning != 0 || probing;
        for (const SerialDevice& device : state->serial_ports) {
            if (!is_usable_serial_path(device.path)) continue;
            // Serial links are keyed "serial:" plus the device path. A port is in use only when
            // such a link exists, is enabled and is in an active state.
            const std::string id = "serial:" + device.path;
            const bool in_use = std::any_of(out.links.begin(), out.links.end(), [&](const LinkStatus& link) {
                return link.id == id && link.enabled && is_active(link.state);
            });
            out.serial_ports.push_back(SerialPortInfo{device, in_use, state->not_nmea_ports.contains(device.path)});
        }
        out.auto_connect = state->config.auto_connect;
        out.last_scan_at = time_text(state->last_scan_at);
        for (const LinkStatus& link : out.links) out.sentences_per_min += link.rate_per_min;  // wraps
    }
    // Vessels heard in the last 600 s of wall-clock time, with the cutoff written in the store's
    // time format.
    const std::string cutoff = format_store_time(system_clock_now() - std::chrono::seconds(600));
    // If the query fails, targets_live stays 0 and the rest of the snapshot is still returned.
    if (auto live = live_targets(manager.options->store, cutoff, 5000)) {
        out.targets_live = static_cast<std::uint32_t>(live->size());
    }
    return out;
}

// Candidates are the manual UDP sources that have a port, then the configured udp_ports; a port
// listed twice is checked twice, and the first one whose link is listening wins.
std::optional<std::uint16_t> listening_udp_port(LinksManager& manager) {
    auto state = manager.lock_state();
    std::vector<std::uint16_t> candidates;
    for (const ManualSource& source : state->config.sources) {
        if (source.kind == LinkKind::Udp && source.port) candidates.push_back(*source.port);
    }
    candidates.insert(candidates.end(), state->config.udp_ports.begin(), state->config.udp_ports.end());
    for (std::uint16_t port : candidates) {
        // UDP links are keyed "udp:" plus the port in decimal, e.g. port 10110 gives "udp:10110".
        const auto found = state->links.find("udp:" + std::to_string(port));
        if (found == state->links.end()) continue;
        if (found->second.handle->lock_status()->state == LinkState::Listening) return port;
    }
    return std::nullopt;
}

}  // namespace sondrel::links
