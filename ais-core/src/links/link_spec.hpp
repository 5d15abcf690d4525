// The vocabulary every part of the links machinery shares: what kind of
// transport a link uses, where it came from, and the endpoint it attaches
// to. A link is identified everywhere by its spec (see link_ids.hpp), so two
// specs compare equal only when every field is equal, the candidate baud
// rates included and in order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace sondrel::links {

// The order is part of the contract: it is the order of the variant below.
enum class LinkKind : std::uint8_t { Udp, Tcp, Serial, Gpsd };

// "udp", "tcp", "serial", "gpsd": the texts of the configuration file and of
// the status answers.
std::string_view link_kind_text(LinkKind kind);
std::optional<LinkKind> parse_link_kind(std::string_view text);

// Manual links come from a source the user entered; automatic ones from the
// configured UDP ports, LAN discovery or a serial device.
enum class LinkOrigin : std::uint8_t { Manual, Auto };

std::string_view link_origin_text(LinkOrigin origin);  // "manual", "auto"

struct UdpEndpoint {
    std::uint16_t port = 0;
    bool operator==(const UdpEndpoint&) const = default;
};

// A TCP NMEA server or a gpsd daemon: both are a host text (a name or an
// address literal, kept as the user gave it) and a port.
struct TcpEndpoint {
    std::string host;
    std::uint16_t port = 0;
    bool operator==(const TcpEndpoint&) const = default;
};

struct SerialEndpoint {
    std::string path;
    std::vector<std::uint32_t> bauds;  // rates to try, in order
    std::uint32_t baud = 0;            // a fixed rate; 0 means: try `bauds`
    bool operator==(const SerialEndpoint&) const = default;
};

class LinkSpec {
public:
    static LinkSpec udp(std::uint16_t port);
    static LinkSpec tcp(std::string host, std::uint16_t port);
    static LinkSpec gpsd(std::string host, std::uint16_t port);
    static LinkSpec serial(std::string path, std::vector<std::uint32_t> bauds, std::uint32_t baud);

    LinkKind kind() const { return static_cast<LinkKind>(endpoint_.index()); }

    // The endpoint of the given kind; null when this LinkSpec is of another kind.
    const UdpEndpoint* as_udp() const { return std::get_if<0>(&endpoint_); }
    const TcpEndpoint* as_tcp() const { return std::get_if<1>(&endpoint_); }
    const SerialEndpoint* as_serial() const { return std::get_if<2>(&endpoint_); }
    const TcpEndpoint* as_gpsd() const { return std::get_if<3>(&endpoint_); }
    // TCP and gpsd links share one body; this gives the endpoint of either.
    const TcpEndpoint* as_stream() const { return as_tcp() ? as_tcp() : as_gpsd(); }

    bool operator==(const LinkSpec&) const = default;

private:
    // Alternatives in the order of LinkKind, so that index() is the kind.
    using Endpoint = std::variant<UdpEndpoint, TcpEndpoint, SerialEndpoint, TcpEndpoint>;
    explicit LinkSpec(Endpoint endpoint) : endpoint_(std::move(endpoint)) {}
    Endpoint endpoint_;
};

}  // namespace sondrel::links
