/*
 * Builds and starts the AIS links at setup. start_links_service runs the steps in order:
 * system_links_machine gathers the system's serial ports and gateway lookup; build_links_manager
 * loads ais-links.json and hands that configuration, store-backed options and the machine parts to
 * make_links_manager; start_links_supervisor starts and detaches the supervisor thread; the
 * manager is then wrapped as the links state.
 */
#include "lib/links_setup.hpp"

#include <cstdio>
#include <utility>

#include "links/discovery/gateway_addresses.hpp"
#include "links/links_supervisor.hpp"
#include "links/load_links_config.hpp"
#include "links/serial/serial_ports.hpp"

namespace sondrel {

LinksMachine system_links_machine() {
    return LinksMachine{links::system_serial_ports(), links::GatewaySource(links::gateway_addresses)};
}

std::shared_ptr<links::LinksManager> build_links_manager(const std::filesystem::path& data_dir,
                                                         const AisStore& store, LinksMachine machine) {
    const std::filesystem::path path = data_dir / "ais-links.json";
    links::LinksConfig config = links::load_links_config(path);
    links::LinksManagerParts parts;
    parts.config_path = path;
    parts.options = std::make_shared<links::LinksOptions>(store);
    // The machine's parts are moved in, so the LinksMachine taken by value is left without them.
    parts.serial_ports_access = std::move(machine.serial_ports);
    parts.gateway_addresses = std::move(machine.gateway_addresses);
    return links::make_links_manager(std::move(config), std::move(parts));
}

void start_links_supervisor(const std::shared_ptr<links::LinksManager>& manager) {
    auto supervisor = links::start_supervisor(manager);
    if (!supervisor) {
        std::fprintf(stderr, "AIS links: supervisor thread failed: %s\n", supervisor.error().c_str());
        return;
    }
    supervisor->detach();
}

links::LinksState start_links_service(const std::filesystem::path& data_dir, const AisStore& store) {
    auto manager = build_links_manager(data_dir, store, system_links_machine());
    start_links_supervisor(manager);
    return links::make_links_state(std::move(manager));
}

}  // namespace sondrel
