/*
 * Constructs the links manager, filling each part left empty with the system's default, and keeps
 * the bookkeeping of discovery requests and passes. A finished pass hands on to start_links while
 * the caller still holds the manager lock.
 */
#include "links/links_manager.hpp"

#include "links/discovery/discovery_scan.hpp"
#include "links/start_links.hpp"

namespace sondrel::links {

LinksManager::LinksManager(LinksConfig config, LinksManagerParts parts)
    : config_path(std::move(parts.config_path)),
      options(std::move(parts.options)),
      serial_ports_access(std::move(parts.serial_ports_access)),
      gateway_addresses(parts.gateway_addresses ? std::move(parts.gateway_addresses)
                                                : GatewaySource(links::gateway_addresses)),
      link_starter(parts.link_starter ? std::move(parts.link_starter) : LinkStarter(spawn_link_thread)),
      discovery_pass(parts.discovery_pass ? std::move(parts.discovery_pass)
                                          : DiscoveryPass([](const std::shared_ptr<LinksManager>& manager) {
                                                discovery_scan(manager);
                                            })) {
    state_.config = std::move(config);
}

std::shared_ptr<LinksManager> make_links_manager(LinksConfig config, LinksManagerParts parts) {
    return std::make_shared<LinksManager>(std::move(config), std::move(parts));
}

LinksConfig current_links_config(LinksManager& manager) { return manager.lock_state()->config; }

void request_discovery(ManagerState& state) {
    // Raising the count makes a running pass see a newer count when it finishes, and clearing
    // last_discovery makes a pass due at once.
    ++state.discovery_requests;
    state.last_discovery.reset();
}

void finish_discovery_pass(LinksManager& manager, ManagerState& state, std::uint64_t requests_seen) {
    // Guarded so that a finish without a matching announce cannot wrap the unsigned counter below
    // zero.
    if (state.scanning > 0) --state.scanning;
    // For example, a pass started with requests_seen 3 and a save during it raised the count to 4,
    // so no end stamp is set and another pass stays due.
    if (state.discovery_requests == requests_seen) {
        state.last_discovery = MonotonicClock::now();
    } else {
        state.last_discovery.reset();  // asked for again while this pass ran
    }
    // A wall-clock stamp, kept apart from the monotonic last_discovery that decides when a pass is
    // due.
    state.last_scan_at = system_clock_now();
    start_links(manager, state);
}

LinksState make_links_state(std::shared_ptr<LinksManager> manager) {
    // The guard shares the options, so when the last LinksState copy is released, shutdown is set
    // for every link thread reading them.
    auto guard = std::make_shared<LinksShutdownGuard>(manager->options);
    return LinksState{std::move(manager), std::move(guard)};
}

}  // namespace sondrel::links
