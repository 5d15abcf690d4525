#include "links/endpoint_text.hpp"

#include <arpa/inet.h>

#include <cstdio>
#include <string>

namespace sondrel::links {

std::optional<Ipv6Bytes> parse_ipv6(std::string_view text) {
    // inet_pton wants a terminated string; an embedded NUL must not cut the
    // text short and let a longer host pass as an address.
    if (text.find('\0') != std::string_view::npos) return std::nullopt;
    const std::string terminated(text);
    Ipv6Bytes address{};
    if (inet_pton(AF_INET6, terminated.c_str(), address.data()) != 1) return std::nullopt;
    return address;
}

std::string canonical_ipv6_text(const Ipv6Bytes& address) {
    std::array<std::uint16_t, 8> groups{};
    for (std::size_t i = 0; i < 8; ++i) {
        groups[i] = static_cast<std::uint16_t>((address[2 * i] << 8) | address[2 * i + 1]);
    }

    // IPv4-mapped addresses (::ffff:a.b.c.d) keep their dotted tail; glibc
    // also writes the deprecated IPv4-compatible form (::a.b.c.d), which the
    // canonical text does not use, so the text is built here.
    const bool mapped = groups[0] == 0 && groups[1] == 0 && groups[2] == 0 && groups[3] == 0 &&
                        groups[4] == 0 && groups[5] == 0xffff;
    if (mapped) {
        char text[32];
        std::snprintf(text, sizeof text, "::ffff:%u.%u.%u.%u", unsigned{address[12]},
                      unsigned{address[13]}, unsigned{address[14]}, unsigned{address[15]});
        return text;
    }

    // The longest run of zero groups, at least two long, the first on a tie.
    std::size_t best_start = 8, best_length = 0;
    for (std::size_t i = 0; i < 8;) {
        if (groups[i] != 0) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < 8 && groups[end] == 0) ++end;
        if (end - i > best_length) {
            best_start = i;
            best_length = end - i;
        }
        i = end;
    }
    if (best_length < 2) best_start = 8;

    std::string text;
    for (std::size_t i = 0; i < 8; ++i) {
        if (i == best_start) {
            text += "::";
            i += best_length - 1;
            continue;
        }
        if (!text.empty() && text.back() != ':') text += ':';
        char group[8];
        std::snprintf(group, sizeof group, "%x", unsigned{groups[i]});
        text += group;
    }
    return text;
}

std::string host_port_text(std::string_view host, std::uint16_t port) {
    if (const auto address = parse_ipv6(host)) {
        return "[" + canonical_ipv6_text(*address) + "]:" + std::to_string(port);
    }
    std::string text(host);
    text += ':';
    text += std::to_string(port);
    return text;
}

bool is_private_ipv4(std::uint32_t address) {
    const std::uint32_t a = address >> 24;
    const std::uint32_t b = (address >> 16) & 0xff;
    return a == 10 || a == 127 || (a == 172 && b >= 16 && b <= 31) || (a == 192 && b == 168) ||
           (a == 169 && b == 254);
}

}  // namespace sondrel::links
