/*
 * Turns configured ports, gateways, extra hosts and resolver answers into the ordered endpoints a
 * discovery pass probes. `classify_extra_hosts` sorts user text into addresses, address-with-port
 * pairs and names. `build_candidates` then feeds every endpoint through `CandidateList`, which
 * drops repeats and endpoints that already have a link, and caps the TCP candidates. A candidate's
 * link id, built from `candidate_spec`, is the key compared with existing link ids.
 */
#include "links/discovery/discovery_candidates.hpp"

#include "links/discovery/ipv4_text.hpp"
#include "links/endpoint_text.hpp"
#include "links/link_ids.hpp"
#include "text/unicode_text.hpp"

namespace sondrel::links {

namespace {

constexpr std::uint32_t localhost = 0x7f000001;  // 127.0.0.1

// Scans by code point, so white space outside ASCII is found too.
bool holds_white_space(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (is_white_space(next_char(text, pos))) return true;
    }
    return false;
}

// Collects candidates in order, skipping repeats and endpoints with a link,
// and says when the TCP limit is reached.
class CandidateList {
public:
    explicit CandidateList(const std::set<std::string>& existing_ids) : existing_ids_(existing_ids) {}

    bool tcp_full() const { return tcp_count_ >= max_tcp_candidates; }

    void add(const Candidate& candidate) {
        // The cap is checked first, so a full list still takes the gpsd candidate.
        if (candidate.kind == CandidateKind::Tcp && tcp_full()) return;
        // A repeat or an already-linked endpoint returns before the counter, so only kept TCP
        // candidates count toward the cap.
        if (!seen_.insert(candidate).second) return;
        if (existing_ids_.contains(candidate_link_id(candidate))) return;
        if (candidate.kind == CandidateKind::Tcp) ++tcp_count_;
        kept_.push_back(candidate);
    }

    // The list is rvalue-qualified, and its candidates are moved out, so it is not used
    // afterwards.
    std::vector<Candidate> take() && { return std::move(kept_); }

private:
    // Held by reference, so the set must outlive the list, as inputs.existing_link_ids does in
    // build_candidates.
    const std::set<std::string>& existing_ids_;
    std::set<Candidate> seen_;
    std::vector<Candidate> kept_;
    std::size_t tcp_count_ = 0;
};

}  // namespace

LinkSpec candidate_spec(const Candidate& candidate) {
    std::string host = ipv4_text(candidate.address);
    return candidate.kind == CandidateKind::Gpsd ? LinkSpec::gpsd(std::move(host), candidate.port)
                                                 : LinkSpec::tcp(std::move(host), candidate.port);
}

std::string candidate_link_id(const Candidate& candidate) { return link_id(candidate_spec(candidate)); }

ExtraHosts classify_extra_hosts(const std::vector<std::string>& extra_hosts) {
    ExtraHosts hosts;
    for (const std::string& text : extra_hosts) {
        // Plain address is tried before address-with-port, and both before name. Empty text after
        // trimming is ignored.
        const std::string_view host = trim_white_space(text);
        if (const auto address = parse_ipv4(host)) {
            hosts.addresses.push_back(*address);
        } else if (const auto with_port = parse_ipv4_with_port(host)) {
            hosts.addresses_with_port.push_back({with_port->address, with_port->port});
        } else if (!host.empty() && !holds_white_space(host)) {
            hosts.names.emplace_back(host);
        }
    }
    return hosts;
}

std::vector<Candidate> build_candidates(const CandidateInputs& inputs) {
    std::vector<std::uint32_t> hosts{localhost};
    hosts.insert(hosts.end(), inputs.gateways.begin(), inputs.gateways.end());
    hosts.insert(hosts.end(), inputs.extra_hosts.addresses.begin(), inputs.extra_hosts.addresses.end());
    std::vector<AddressWithPort> with_port = inputs.extra_hosts.addresses_with_port;
    for (const ResolvedHost& resolved : inputs.resolved) {
        for (const std::uint32_t address : resolved.addresses) {
            // Resolved hosts that carry a port are appended after the configured address-with-port
            // entries.
            if (resolved.port) {
                with_port.push_back({address, *resolved.port});
            } else {
                hosts.push_back(address);
            }
        }
    }

    CandidateList list(inputs.existing_link_ids);
    for (const std::uint32_t host : hosts) {
        // Addresses that is_private_ipv4 rejects get no TCP candidates.
        if (!is_private_ipv4(host)) continue;
        for (const std::uint16_t port : inputs.tcp_ports) {
            // With 200 ports, the first private host fills 200 slots and the second takes 56
            // before the cap of 256 stops it. Every later host then breaks at once.
            if (list.tcp_full()) break;
            if (port != 0) list.add({host, port, CandidateKind::Tcp});
        }
    }
    for (const AddressWithPort& endpoint : with_port) {
        if (list.tcp_full()) break;
        if (is_private_ipv4(endpoint.address) && endpoint.port != 0) {
            list.add({endpoint.address, endpoint.port, CandidateKind::Tcp});
        }
    }
    if (inputs.gpsd_port != 0) list.add({localhost, inputs.gpsd_port, CandidateKind::Gpsd});
    return std::move(list).take();
}

}  // namespace sondrel::links
