/*
 * Reads and writes IPv4 addresses and ports as plain numbers. parse_ipv4 takes four dot-separated
 * octets through parse_decimal. parse_ipv4_with_port splits at the first ':' and reuses parse_ipv4
 * and parse_port_digits. ipv4_text prints the reverse of parse_ipv4.
 */
#include "links/discovery/ipv4_text.hpp"

namespace sondrel::links {

namespace {

// One decimal number of at most `max_digits` digits, without a leading zero
// unless it is 0 itself.
std::optional<std::uint32_t> parse_decimal(std::string_view text, std::size_t max_digits) {
    // The digit limit also keeps the loop from overflowing. A leading zero fails: "01" is
    // rejected, while "0" passes.
    if (text.empty() || text.size() > max_digits) return std::nullopt;
    if (text.size() > 1 && text.front() == '0') return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    return value;
}

}  // namespace

std::optional<std::uint32_t> parse_ipv4(std::string_view text) {
    std::uint32_t address = 0;
    for (int part = 0; part < 4; ++part) {
        // The last octet runs to the end of the text. In "1.2.3.4.5" it is "4.5", whose '.' is not
        // a digit, so the whole text fails.
        const std::size_t dot = part < 3 ? text.find('.') : text.size();
        if (dot == std::string_view::npos) return std::nullopt;
        const auto octet = parse_decimal(text.substr(0, dot), 3);
        if (!octet || *octet > 255) return std::nullopt;
        address = (address << 8) | *octet;
        text.remove_prefix(part < 3 ? dot + 1 : dot);
    }
    return address;
}

std::optional<std::uint16_t> parse_port_digits(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        // The check after each digit stops a long input before the 32-bit value could overflow.
        // Leading zeros pass, so "00080" is 80.
        if (value > 65535) return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

std::optional<Ipv4WithPort> parse_ipv4_with_port(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const auto address = parse_ipv4(text.substr(0, colon));
    const auto port = parse_port_digits(text.substr(colon + 1));
    if (!address || !port) return std::nullopt;
    return Ipv4WithPort{*address, *port};
}

std::string ipv4_text(std::uint32_t address) {
    return std::to_string(address >> 24) + '.' + std::to_string((address >> 16) & 0xff) + '.' +
           std::to_string((address >> 8) & 0xff) + '.' + std::to_string(address & 0xff);
}

}  // namespace sondrel::links
