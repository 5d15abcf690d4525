/*
 * Builds the two texts of a link from its LinkSpec. The id keys the link and keeps a stream host
 * exactly as given. The shown endpoint passes stream hosts through host_port_text and gives serial
 * links a rate through shown_serial_baud and serial_endpoint_text.
 */
#include "links/link_ids.hpp"

#include "links/endpoint_text.hpp"

namespace sondrel::links {

namespace {
constexpr std::uint32_t first_default_baud = 38400;
}

std::string link_id(const LinkSpec& spec) {
    if (const auto* udp = spec.as_udp()) return "udp:" + std::to_string(udp->port);
    if (const auto* serial = spec.as_serial()) return "serial:" + serial->path;
    // A spec that is neither UDP nor serial is TCP or gpsd, and the kind picks the prefix; a null
    // stream gives an empty id.
    const char* prefix = spec.kind() == LinkKind::Gpsd ? "gpsd:" : "tcp:";
    const auto* stream = spec.as_stream();
    return stream ? prefix + stream->host + ":" + std::to_string(stream->port) : std::string();
}

std::uint32_t shown_serial_baud(const SerialEndpoint& serial) {
    // A fixed rate wins. For example, baud 0 with bauds {4800, 9600} shows 4800, and when both are
    // empty the link shows 38400.
    if (serial.baud != 0) return serial.baud;
    if (!serial.bauds.empty()) return serial.bauds.front();
    return first_default_baud;
}

std::string serial_endpoint_text(const std::string& path, std::uint32_t baud) {
    return path + " @ " + std::to_string(baud);
}

std::string endpoint_text(const LinkSpec& spec) {
    // A UDP link listens on every local address, so its endpoint pairs the wildcard address with
    // the port.
    if (const auto* udp = spec.as_udp()) return "0.0.0.0:" + std::to_string(udp->port);
    if (const auto* serial = spec.as_serial()) {
        return serial_endpoint_text(serial->path, shown_serial_baud(*serial));
    }
    const auto* stream = spec.as_stream();
    return stream ? host_port_text(stream->host, stream->port) : std::string();
}

}  // namespace sondrel::links
