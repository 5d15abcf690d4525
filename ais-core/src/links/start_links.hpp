// Turning the configuration into running links. start_links works out which
// links are wanted (manual sources first, then the automatic UDP ports,
// discovered servers and serial devices; the first of one id wins), keeps
// the running ones that are wanted unchanged, stops the others and starts a
// thread for each new one. It runs at least five times a second, so when
// nothing changed it only builds the wanted map and compares.
#pragma once

#include <string>
#include <vector>

#include "links/link_spec.hpp"
#include "links/links_manager.hpp"
#include "links/serial/serial_ports.hpp"

namespace sondrel::links {

struct DesiredLink {
    std::string label;
    LinkSpec spec;
    LinkOrigin origin = LinkOrigin::Auto;
    bool enabled = true;
};

// The label of a link that has none of its own: "UDP 10110",
// "gpsd 127.0.0.1:2947", "WiFi 192.168.1.20:10110" (a private IPv4 address
// other than 127/8) or "TCP host:port", "USB ttyUSB0" or "Cổng ttyS0".
std::string default_label(const LinkSpec& spec, const std::vector<SerialDevice>& serial_ports);

// The wanted links by id, in id order.
std::map<std::string, DesiredLink> desired_links(const ManagerState& state);

// Takes a link out of the table: its thread is told to stop and its handle
// waits in retired_threads, so that the next thread of the id waits for it.
// Returns the entry after it. The caller holds the manager lock.
std::map<std::string, LinkEntry>::iterator retire_link(ManagerState& state,
                                                       std::map<std::string, LinkEntry>::iterator link);

// Reconciles the link table with state.config; the caller holds the manager
// lock and passes the locked state.
void start_links(LinksManager& manager, ManagerState& state);

}  // namespace sondrel::links
