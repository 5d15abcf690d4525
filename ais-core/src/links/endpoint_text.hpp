// How endpoints are written for the user and inside link ids. An IPv6 literal
// is shown in the one canonical text of RFC 5952 (lower-case hex, no leading
// zeros, the longest run of two or more zero groups shortened to "::", the
// first run on a tie, the dotted tail only for IPv4-mapped addresses), so that
// the same address typed in two ways shows, and keys, the same.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sondrel::links {

using Ipv6Bytes = std::array<std::uint8_t, 16>;

// The address if the whole text is an IPv6 literal (no brackets, no zone).
std::optional<Ipv6Bytes> parse_ipv6(std::string_view text);

// RFC 5952 canonical text of an IPv6 address.
std::string canonical_ipv6_text(const Ipv6Bytes& address);

// "[" canonical address "]:" port for an IPv6 literal, otherwise the host as
// given, ":" and the port.
std::string host_port_text(std::string_view host, std::uint16_t port);

// Whether a.b.c.d (given as the 32-bit number a<<24 | b<<16 | c<<8 | d) lies in
// 10/8, 127/8, 172.16/12, 192.168/16 or 169.254/16.
bool is_private_ipv4(std::uint32_t address);

}  // namespace sondrel::links
