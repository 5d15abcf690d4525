// The links steps of the setup hook: read ais-links.json from the data
// folder, build the links manager over the system's serial ports and
// gateways, and start its supervisor thread "ais-links", which starts the
// links in its first round. None of this can fail the hook: a bad file
// means the defaults and a warning line, a supervisor that cannot start
// means no links and a warning line.
#pragma once

#include <filesystem>
#include <memory>

#include "links/links_manager.hpp"
#include "store/ais_store.hpp"

namespace sondrel {

// What the links reach of the machine; the setup hook gives the system's.
struct LinksMachine {
    std::shared_ptr<links::SerialPorts> serial_ports;
    links::GatewaySource gateway_addresses;
};

LinksMachine system_links_machine();

// The configuration of `data_dir`/ais-links.json (its warnings on standard
// error) under a new manager with the default timings. No link runs yet.
std::shared_ptr<links::LinksManager> build_links_manager(const std::filesystem::path& data_dir,
                                                         const AisStore& store, LinksMachine machine);

// Starts the thread "ais-links", never joined; when it cannot start, the
// line "AIS links: supervisor thread failed: {system text}" goes to
// standard error and the links never start.
void start_links_supervisor(const std::shared_ptr<links::LinksManager>& manager);

// All of the above, the state the link commands receive as "links".
links::LinksState start_links_service(const std::filesystem::path& data_dir, const AisStore& store);

}  // namespace sondrel
