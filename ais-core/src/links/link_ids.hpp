// The id and the shown endpoint of a link, both made from its spec. The id is
// the key of a link everywhere (link table, discovery, status), so it uses
// the host exactly as given; the endpoint text is for the user and writes an
// IPv6 literal in its canonical form.
#pragma once

#include <string>

#include "links/link_spec.hpp"

namespace sondrel::links {

// "udp:10110", "tcp:host:port", "gpsd:host:port", "serial:/dev/path".
std::string link_id(const LinkSpec& spec);

// "0.0.0.0:port", host_port_text(host, port), or "path @ rate".
std::string endpoint_text(const LinkSpec& spec);

// "path @ rate": the text of a serial link opened at the given rate.
std::string serial_endpoint_text(const std::string& path, std::uint32_t baud);

// The rate shown for a serial spec before its link has found one: the fixed
// rate, else the first candidate, else 38400.
std::uint32_t shown_serial_baud(const SerialEndpoint& serial);

}  // namespace sondrel::links
