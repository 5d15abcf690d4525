// One LAN discovery pass over the links manager: copy what the pass needs
// under the manager lock, search the network without any lock (names, then
// probes, all in parallel), and under the lock again turn every server found
// into an automatic link that starts from the probe's open connection.
//
// Passes run one at a time (the manager's discovery lock). The manager lock
// is held only for the copy at the start and the update at the end, so the
// links keep running while a pass probes. Because the world may have
// changed in between, the end checks again: a server whose link appeared
// meanwhile is dropped, and if network discovery was switched off nothing is
// added and every found connection is closed. A save that asks for a new
// pass while this one runs is not swallowed by it: the pass ends with a pass
// still due (see finish_discovery_pass).
#pragma once

#include <memory>

#include "links/discovery/discovery_search.hpp"
#include "links/links_manager.hpp"

namespace sondrel::links {

// The pass of the application: gateways from the manager, the system's
// resolver. The caller has raised `scanning`; the pass lowers it.
void discovery_scan(const std::shared_ptr<LinksManager>& manager);

// The same pass with another resolver or name wait (tests).
void discovery_scan(const std::shared_ptr<LinksManager>& manager, const DiscoveryEnvironment& environment);
DiscoveryPass make_discovery_pass(DiscoveryEnvironment environment);

}  // namespace sondrel::links
