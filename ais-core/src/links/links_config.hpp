// Which NMEA links the system runs: the automatic ones (UDP listeners on
// fixed ports, a link on each detected serial port, servers found on the
// local network) and the sources the user entered by hand. One LinksConfig
// value is in force at a time; the manager holds it, ais-links.json keeps it.
//
// Every configuration in use has passed validate_sources (or is the
// default), so the ports lists hold no 0 and no repeats, the baud list is
// not empty, and every source has what its kind needs and a non-empty id.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "links/link_spec.hpp"

namespace sondrel::links {

// One link entered by the user. Fields in the order of the file and of the
// array form.
struct ManualSource {
    std::string id;  // empty until validate_sources makes one
    LinkKind kind = LinkKind::Udp;
    bool enabled = true;
    std::optional<std::string> host;   // tcp, gpsd
    std::optional<std::uint16_t> port;  // udp: local port; tcp, gpsd: server port
    std::optional<std::string> path;   // serial
    std::optional<std::uint32_t> baud;  // serial; absent or 0: try serial_bauds
    std::optional<std::string> label;  // absent: a default label is made

    bool operator==(const ManualSource&) const = default;
};

// Fields in the order of the file and of the array form; the JSON keys are
// the camelCase names (autoConnect, udpPorts, ...).
struct LinksConfig {
    bool auto_connect = true;  // master switch of the three automatic kinds
    bool auto_udp = true;
    std::vector<std::uint16_t> udp_ports{10110, 2000};
    bool auto_serial = true;
    std::vector<std::uint32_t> serial_bauds{38400, 4800, 9600, 115200};
    bool auto_network = true;
    std::vector<std::uint16_t> tcp_ports{10110, 2000, 39150, 1456};
    std::vector<std::string> extra_hosts;
    std::vector<ManualSource> sources;

    bool operator==(const LinksConfig&) const = default;
};

LinksConfig links_config_default();

// True when LAN discovery may run: both autoConnect and autoNetwork.
inline bool network_discovery_on(const LinksConfig& config) {
    return config.auto_connect && config.auto_network;
}

}  // namespace sondrel::links
