// The default gateways of this machine, which LAN discovery probes for NMEA
// servers (instrument gateways often sit at the router's address). Linux
// keeps them in the routing table (/proc/net/route); the interfaces that are
// up and not loopback come from getifaddrs. Reading the table is a pure
// function of its text so that any table can be tested.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sondrel::links {

// IPv4 addresses as a<<24 | b<<16 | c<<8 | d.
using Ipv4Address = std::uint32_t;

// The replaceable gateway source the links manager holds.
using GatewaySource = std::function<std::vector<Ipv4Address>()>;

struct DefaultRoute {
    std::string interface;
    Ipv4Address gateway = 0;
    bool operator==(const DefaultRoute&) const = default;
};

// The default routes (destination and mask 0, up, through a gateway) of a
// /proc/net/route text; malformed lines are skipped.
std::vector<DefaultRoute> parse_default_routes(std::string_view route_table);

// The gateways of the routes whose interface is in `up_interfaces`, sorted
// as numbers, each once.
std::vector<Ipv4Address> gateways_of_interfaces(const std::vector<DefaultRoute>& routes,
                                                const std::vector<std::string>& up_interfaces);

// Names of the interfaces that are up and not loopback.
std::vector<std::string> up_non_loopback_interfaces();

// The system's list; empty when the table or the interfaces cannot be read.
std::vector<Ipv4Address> gateway_addresses();

}  // namespace sondrel::links
