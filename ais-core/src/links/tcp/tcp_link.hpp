// TCP and gpsd links: a client of an NMEA server on the vessel's network (a
// multiplexer, a chart-plotter gateway, an AIS receiver) or of a gpsd daemon,
// which first has to be asked to send its data as NMEA. The link connects,
// reads, and when the server refuses, closes or falls silent it says why and
// connects again after the retry delays. A link found by LAN discovery starts
// from the probe's open connection and the bytes the probe already read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "links/link_spec.hpp"
#include "links/tcp/handoff.hpp"
#include "links/tcp/tcp_connection.hpp"
#include "links/worker/link_worker.hpp"

namespace sondrel::links {

// Asks gpsd to stream its data as NMEA (36 bytes, ending with a line feed).
inline constexpr std::string_view gpsd_watch_command = "?WATCH={\"enable\":true,\"nmea\":true};\n";

Result<void, NetError> send_gpsd_watch(TcpConnection& connection);

// The user's text of a failed connection to host and port.
std::string connect_error_text(const std::string& host, std::uint16_t port, const NetError& error);

void run_tcp_link(LinkThreadContext& context, const TcpEndpoint& endpoint, bool gpsd,
                  std::optional<Handoff> handoff);

}  // namespace sondrel::links
