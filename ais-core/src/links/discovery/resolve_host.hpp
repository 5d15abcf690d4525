// Turns one configured extra host that is a name ("plotter.local" or
// "plotter.local:10111") into IPv4 addresses with the system's resolver.
// The resolver may block for many seconds on a dead name server, so a pass
// runs it on a thread of its own ("ais-resolve") and waits for it only a
// short while; a late answer is dropped by the pass, and the thread ends
// whenever the resolver returns.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "links/discovery/discovery_candidates.hpp"

namespace sondrel::links {

struct HostAndPort {
    std::string name;
    std::optional<std::uint16_t> port;
    bool operator==(const HostAndPort&) const = default;
};

// When the part after the last ':' is a port number from 0 to 65535 (a
// leading '+' allowed), the name is what comes before it; otherwise the
// whole text is the name.
HostAndPort split_host_port(std::string_view text);

// The IPv4 addresses of the name in the resolver's order (IPv6 ones are
// dropped), with the port written after the name. A failure gives no
// address.
ResolvedHost resolve_host(std::string_view text);

}  // namespace sondrel::links
