// The serial link: an instrument on a serial device (a USB adapter of an AIS
// receiver or a GPS unit). Its baud rate is either fixed by the user or
// found by listening: each candidate rate is opened in turn for a short
// window, two sentences with a good checksum settle the rate, and a rate
// that gave only noise is marked. When every rate gave noise an automatic
// link gives up for good (the device is not an NMEA instrument) and a manual
// one waits long before it listens again. A device that sends nothing keeps
// being listened to, the first rate of each round for a long window, with a
// text that tells the user the port is waiting.
//
// Once connected the link reads until it is stopped, the device is lost
// (unplugged: a read error), falls silent (the port is reopened at the same
// rate), or starts sending something other than NMEA for a while (the
// instrument's rate was changed: the rate is searched again, unless fixed).
#pragma once

#include <cstdint>
#include <span>

#include "links/link_spec.hpp"
#include "links/serial/serial_ports.hpp"
#include "links/worker/link_worker.hpp"

namespace sondrel::links {

// The rates tried, in this order, when the link's configuration gives none.
std::span<const std::uint32_t> default_serial_rates();

void run_serial_link(LinkThreadContext& context, const SerialEndpoint& endpoint, SerialPorts& ports);

}  // namespace sondrel::links
