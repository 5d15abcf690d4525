// The UDP link: a socket on one port of all interfaces that receives NMEA
// datagrams, the usual output of marine Wi-Fi gateways. Each datagram is
// framed on its own arrival (a last sentence without a line end is handled at
// once, not held back until the next datagram), while a sentence split over
// two datagrams is still joined. The socket shares its port with other
// programs that allow it; a program that holds the port alone is named in the
// error, and the link keeps trying.
#pragma once

#include <cstdint>
#include <string>

#include "links/worker/link_worker.hpp"

namespace sondrel::links {

// The user's text for a socket that could not be opened, by system error.
std::string udp_open_error_text(std::uint16_t port, int error_number);

void run_udp_link(LinkThreadContext& context, std::uint16_t port);

}  // namespace sondrel::links
