// The page watches and steers the running links: the status snapshot, a
// scan for serial ports and NMEA servers now, the restart of one link, and
// the two UDP switches (make sure a listener runs on a port; switch off
// every UDP source entered by hand).
//
// All but the status block: locks, file writes, thread starts, network
// probes. The dispatcher runs them on the async runtime's blocking pool.
// They hold the manager lock only for short steps, never while sleeping,
// saving, scanning serial ports or while a discovery pass runs.
//
// The two UDP switches edit the configuration in force under the manager's
// save lock, from the copy they change to the applied result, so a change
// saved meanwhile by another command is never undone by them.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "links/links_manager.hpp"

namespace sondrel {

// How long listen_udp waits for its link to listen or fail, and how often it looks.
inline constexpr std::chrono::milliseconds listen_udp_wait{1500};
inline constexpr std::chrono::milliseconds listen_udp_poll{20};

// The LinksStatus, answered on the calling thread.
nlohmann::ordered_json ais_links_status(links::LinksManager& manager);

// Every serial port is probed again (the "no NMEA" marks are cleared), the
// devices are listed, and when automatic network links are on a discovery
// pass runs here to its end (after any pass already running). Answers the
// LinksStatus after it all.
Result<nlohmann::ordered_json> ais_links_scan(const std::shared_ptr<links::LinksManager>& manager);

// Stops the link `id` and lets the configuration start it afresh, or probes
// again a serial port judged "no NMEA" ("serial:" and its path). Answers
// the LinksStatus, or "Không tìm thấy kết nối {id}".
Result<nlohmann::ordered_json> ais_links_restart(links::LinksManager& manager, const std::string& id);

// Enables (or adds) the manual UDP source of `port`, saves, and waits up to
// listen_udp_wait for its link: null once it listens or when the wait ends,
// the link's error text when it fails to open.
Result<nlohmann::ordered_json> listen_udp(links::LinksManager& manager, std::uint16_t port);

// Disables every enabled manual UDP source and saves (nothing is written
// when none was enabled). The automatic listeners of udpPorts keep running.
Result<nlohmann::ordered_json> stop_udp(links::LinksManager& manager);

}  // namespace sondrel
