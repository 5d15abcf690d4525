// One snapshot of all links, serial devices and rates: what the link
// commands answer and the page polls every two seconds. Each link is copied
// under one hold of its status lock; the manager lock is released before
// the store is asked for the live vessels, so a slow query holds up no link.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "links/links_manager.hpp"
#include "links/worker/link_handle.hpp"

namespace sondrel::links {

struct LinkStatus {
    std::string id;
    LinkKind kind = LinkKind::Udp;
    LinkOrigin origin = LinkOrigin::Auto;
    std::string label;
    std::string endpoint;
    LinkState state = LinkState::Starting;
    bool enabled = true;
    std::uint64_t sentences = 0;
    std::uint64_t bad_checksum = 0;
    std::uint64_t ais_messages = 0;
    std::uint64_t gps_fixes = 0;
    std::uint32_t rate_per_min = 0;
    std::optional<std::string> last_message_at;
    std::optional<std::string> connected_since;
    std::optional<std::string> last_error;
    std::optional<std::uint32_t> retry_in_sec;
};

struct SerialPortInfo {
    SerialDevice device;
    bool in_use = false;
    bool not_nmea = false;
};

struct LinksStatus {
    bool auto_connect = true;
    bool scanning = false;
    std::optional<std::string> last_scan_at;
    std::vector<LinkStatus> links;
    std::vector<SerialPortInfo> serial_ports;
    std::uint32_t sentences_per_min = 0;
    std::uint32_t targets_live = 0;
};

// The snapshot of one link at the given instants (the monotonic now and its
// whole second, as monotonic_seconds counts them).
LinkStatus link_status_at(LinkHandle& handle, MonotonicTime now, std::uint64_t now_second);

LinkStatus link_status(LinkHandle& handle);

// Whole seconds to wait, rounded up from whole milliseconds; 0 once passed.
std::uint32_t retry_seconds_left(MonotonicTime retry_at, MonotonicTime now);

LinksStatus links_status(LinksManager& manager);

// Sorting of the status: serial, tcp, gpsd, udp, then by id byte by byte.
void sort_link_statuses(std::vector<LinkStatus>& links);

// The UDP port a running link listens on: the ports of the udp sources,
// then udpPorts, the first whose link is listening.
std::optional<std::uint16_t> listening_udp_port(LinksManager& manager);

}  // namespace sondrel::links
