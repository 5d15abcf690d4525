#include "links/discovery/discovery_scan.hpp"

#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "links/discovery/discovery_candidates.hpp"

namespace sondrel::links {

void discovery_scan(const std::shared_ptr<LinksManager>& manager) { discovery_scan(manager, DiscoveryEnvironment{}); }

void discovery_scan(const std::shared_ptr<LinksManager>& manager, const DiscoveryEnvironment& environment) {
    std::lock_guard one_pass_at_a_time(manager->discovery_lock);

    LinksConfig config;
    DiscoveryRequest request;
    std::uint64_t requests_seen = 0;
    {
        auto state = manager->lock_state();
        config = state->config;
        for (const auto& [id, entry] : state->links) request.existing_link_ids.insert(id);
        requests_seen = discovery_requests_seen(*state);
    }

    // Declared before the lock below, so that the connections of servers
    // not taken are closed after the lock is released.
    std::vector<FoundServer> found;
    if (network_discovery_on(config)) {
        request.tcp_ports = config.tcp_ports;
        request.extra_hosts = config.extra_hosts;
        request.gateways = manager->gateway_addresses();
        found = find_nmea_servers(request, manager->options->timings, environment);
    }

    auto state = manager->lock_state();
    if (network_discovery_on(state->config)) {
        for (FoundServer& server : found) {
            std::string id = candidate_link_id(server.candidate);
            if (state->links.contains(id)) continue;  // a link of this id appeared during the pass
            state->discovered.insert_or_assign(id, candidate_spec(server.candidate));
            // A hand-off that this one replaces is dropped, closing its connection.
            state->handoffs.insert_or_assign(std::move(id), std::move(server.handoff));
        }
    }
    finish_discovery_pass(*manager, *state, requests_seen);
}

DiscoveryPass make_discovery_pass(DiscoveryEnvironment environment) {
    return [environment = std::move(environment)](const std::shared_ptr<LinksManager>& manager) {
        discovery_scan(manager, environment);
    };
}

}  // namespace sondrel::links
