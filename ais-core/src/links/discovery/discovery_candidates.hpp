// Which endpoints one LAN discovery pass probes. No subnet is swept: the
// candidates are this computer (127.0.0.1), the default gateways and the
// hosts the user named, each on the configured TCP ports, plus a gpsd on
// this computer. Only private and local addresses are ever probed, and an
// endpoint that already has a link (of any origin, enabled or not) is left
// alone.
//
// A long port list times a few hosts would otherwise mean tens of thousands
// of probe threads and sockets against one gateway at once, starving the
// link threads; a pass therefore probes at most `max_tcp_candidates` TCP
// endpoints, the first in the order below, plus the gpsd one.
//
// Everything here is a pure function of its inputs, so the order and the
// limits are tested without any network.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "links/link_spec.hpp"

namespace sondrel::links {

inline constexpr std::size_t max_tcp_candidates = 256;

enum class CandidateKind : std::uint8_t { Tcp, Gpsd };

struct Candidate {
    std::uint32_t address = 0;  // a<<24 | b<<16 | c<<8 | d
    std::uint16_t port = 0;
    CandidateKind kind = CandidateKind::Tcp;
    bool operator==(const Candidate&) const = default;
    // By address (as a number), then port, then kind: the order of found servers.
    auto operator<=>(const Candidate&) const = default;
};

// tcp(dotted address, port) or gpsd(dotted address, port).
LinkSpec candidate_spec(const Candidate& candidate);
// "tcp:a.b.c.d:port" or "gpsd:a.b.c.d:port".
std::string candidate_link_id(const Candidate& candidate);

struct AddressWithPort {
    std::uint32_t address = 0;
    std::uint16_t port = 0;
    bool operator==(const AddressWithPort&) const = default;
};

// The configured extra hosts, sorted by what they are.
struct ExtraHosts {
    std::vector<std::uint32_t> addresses;            // probed on every TCP port
    std::vector<AddressWithPort> addresses_with_port;  // probed on their own port only
    std::vector<std::string> names;                  // to be resolved first
};

// Each text, trimmed of white space: a.b.c.d is an address; a.b.c.d:port an
// address with its own port; any other text without white space a name;
// a text with white space inside is ignored.
ExtraHosts classify_extra_hosts(const std::vector<std::string>& extra_hosts);

// What the resolver found for one name: its IPv4 addresses and the port
// written after the name, if any.
struct ResolvedHost {
    std::vector<std::uint32_t> addresses;
    std::optional<std::uint16_t> port;
    bool operator==(const ResolvedHost&) const = default;
};

struct CandidateInputs {
    std::vector<std::uint16_t> tcp_ports;
    std::vector<std::uint32_t> gateways;
    ExtraHosts extra_hosts;
    std::vector<ResolvedHost> resolved;  // in the order the answers arrived
    std::uint16_t gpsd_port = 0;         // 0: no gpsd candidate
    std::set<std::string> existing_link_ids;
};

// Hosts 127.0.0.1, the gateways, the extra addresses and the resolved ones
// without a port, each private one on every non-zero TCP port; then each
// private address with its own non-zero port; then the gpsd candidate on
// 127.0.0.1. Duplicates and endpoints with a link are dropped, and only the
// first `max_tcp_candidates` TCP candidates are kept.
std::vector<Candidate> build_candidates(const CandidateInputs& inputs);

}  // namespace sondrel::links
