// The thread "ais-links" that keeps the links in line with the
// configuration and the world: every 200 ms it rescans the serial devices
// when due, drops automatic network links that stayed unconnected too long
// and serial links that found no NMEA, reconciles the link table, starts a
// LAN discovery pass when one is due, and refreshes the own MMSI the link
// workers use. It ends when the options' shutdown flag is set, telling every
// link to stop.
#pragma once

#include <chrono>
#include <memory>

#include "links/links_manager.hpp"

namespace sondrel::links {

inline constexpr std::chrono::milliseconds supervisor_pause{200};

void run_supervisor(std::shared_ptr<LinksManager> manager);

// Lists the serial devices (without the manager lock), then updates the
// manager and reconciles the links.
void scan_serial_ports(LinksManager& manager);

// The thread "ais-links" running run_supervisor; the error is the system's text.
Result<ThreadHandle> start_supervisor(std::shared_ptr<LinksManager> manager);

}  // namespace sondrel::links
