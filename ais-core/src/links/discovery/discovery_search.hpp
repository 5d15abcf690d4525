// The network half of a LAN discovery pass, without the links manager:
// resolve the configured host names, build the candidates, probe them all at
// once and return the servers that answered with NMEA. Every helper runs on
// a thread of its own ("ais-resolve", "ais-probe") that the pass never waits
// for; the pass waits only for their answers, and only for a fixed time, so
// a pass is over in about 1.5 s plus the probe time whatever the network
// does. Answers that come later are dropped, and a late probe's connection
// is closed (see result_channel.hpp).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "links/discovery/discovery_candidates.hpp"
#include "links/discovery/probe_endpoint.hpp"
#include "links/link_options.hpp"

namespace sondrel::links {

// The system's resolver (resolve_host) in the application; tests put a slow
// or a fixed one in its place.
using HostResolver = std::function<ResolvedHost(std::string_view text)>;

inline constexpr std::chrono::milliseconds resolve_wait{1500};
inline constexpr std::chrono::milliseconds probe_collection_margin{300};

struct DiscoveryEnvironment {
    HostResolver resolver = resolve_host_with_system;
    std::chrono::milliseconds resolve_wait = links::resolve_wait;

    static ResolvedHost resolve_host_with_system(std::string_view text);
};

// One resolver thread per name, all at once; the answers that arrive within
// `wait`, in the order they arrive. A name whose thread cannot be started
// answers nothing.
std::vector<ResolvedHost> resolve_names(const std::vector<std::string>& names, const HostResolver& resolver,
                                        std::chrono::milliseconds wait);

// One probe thread per candidate, all at once; the servers confirmed within
// the connect time-out plus the read window plus a margin, sorted by
// address, port and kind.
std::vector<FoundServer> probe_candidates(const std::vector<Candidate>& candidates, const LinkTimings& timings);

// What a pass searches with: the configuration's ports and hosts, the
// gateways, and the ids of the links that already exist.
struct DiscoveryRequest {
    std::vector<std::uint16_t> tcp_ports;
    std::vector<std::string> extra_hosts;
    std::vector<std::uint32_t> gateways;
    std::set<std::string> existing_link_ids;
};

// Resolves, builds the candidates and probes them.
std::vector<FoundServer> find_nmea_servers(const DiscoveryRequest& request, const LinkTimings& timings,
                                           const DiscoveryEnvironment& environment);

}  // namespace sondrel::links
