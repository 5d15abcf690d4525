// IPv4 addresses as LAN discovery reads and writes them: the configured
// extra hosts are plain text, and a found server's link id and spec carry
// its address in dotted decimal. Only the strict form a.b.c.d is an address
// here (four decimal numbers up to 255, no leading zeros, nothing around
// them), so "10.1" or "010.0.0.1" is a host name for the resolver, never a
// guess at an address.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sondrel::links {

// a.b.c.d as the number a<<24 | b<<16 | c<<8 | d.
std::optional<std::uint32_t> parse_ipv4(std::string_view text);

// The whole text is a.b.c.d, a ':' and a decimal port from 0 to 65535.
struct Ipv4WithPort {
    std::uint32_t address = 0;
    std::uint16_t port = 0;
};
std::optional<Ipv4WithPort> parse_ipv4_with_port(std::string_view text);

// A decimal port number from 0 to 65535: digits only, leading zeros allowed.
std::optional<std::uint16_t> parse_port_digits(std::string_view text);

// "a.b.c.d".
std::string ipv4_text(std::uint32_t address);

}  // namespace sondrel::links
