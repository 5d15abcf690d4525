/*
 * Maps link kinds to and from their texts and builds each LinkSpec alternative. The variant is
 * constructed by index, so the two TcpEndpoint alternatives, tcp and gpsd, stay distinct.
 */
#include "links/link_spec.hpp"

#include <array>
#include <utility>

namespace sondrel::links {

namespace {
// Indexed by the LinkKind value, so the order must follow the enum: Udp is 0 and Gpsd is 3.
constexpr std::array<std::string_view, 4> kind_texts{"udp", "tcp", "serial", "gpsd"};
}

std::string_view link_kind_text(LinkKind kind) {
    return kind_texts[static_cast<std::size_t>(kind)];
}

// A linear search over the four texts; the match is exact and case-sensitive, so "UDP" gives
// nullopt.
std::optional<LinkKind> parse_link_kind(std::string_view text) {
    for (std::size_t i = 0; i < kind_texts.size(); ++i) {
        if (kind_texts[i] == text) return static_cast<LinkKind>(i);
    }
    return std::nullopt;
}

std::string_view link_origin_text(LinkOrigin origin) {
    return origin == LinkOrigin::Manual ? "manual" : "auto";
}

LinkSpec LinkSpec::udp(std::uint16_t port) {
    return LinkSpec(Endpoint(std::in_place_index<0>, UdpEndpoint{port}));
}

LinkSpec LinkSpec::tcp(std::string host, std::uint16_t port) {
    return LinkSpec(Endpoint(std::in_place_index<1>, TcpEndpoint{std::move(host), port}));
}

LinkSpec LinkSpec::serial(std::string path, std::vector<std::uint32_t> bauds, std::uint32_t baud) {
    return LinkSpec(
        Endpoint(std::in_place_index<2>, SerialEndpoint{std::move(path), std::move(bauds), baud}));
}

// Index 3 rather than the type: TcpEndpoint appears twice in the variant, so constructing by type
// would be ambiguous.
LinkSpec LinkSpec::gpsd(std::string host, std::uint16_t port) {
    return LinkSpec(Endpoint(std::in_place_index<3>, TcpEndpoint{std::move(host), port}));
}

}  // namespace sondrel::links
