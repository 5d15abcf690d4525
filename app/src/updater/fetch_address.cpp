/*
 * Parses absolute http and https addresses into scheme, host and port, and decides whether the
 * updater may fetch one. check_fetch_address parses with parse_web_address, then allows https to
 * any host, or http only when is_loopback_host accepts the host.
 */
#include "updater/fetch_address.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <charconv>

namespace sondrel::updater {
namespace {

std::string lower_case(std::string_view text) {
    std::string lowered(text);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lowered;
}

// Bytes up to and including space, and DEL, are refused outright, so no part parsed below can hold
// whitespace.
bool has_blank_or_control(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7F;
    });
}

}  // namespace

Result<WebAddress> parse_web_address(std::string_view text) {
    if (text.empty()) return Error{"the address is empty"};
    if (has_blank_or_control(text)) return Error{"the address holds blanks or control characters"};
    const std::size_t colon = text.find("://");
    if (colon == std::string_view::npos || colon == 0) return Error{"the address has no scheme"};
    WebAddress address;
    address.scheme = lower_case(text.substr(0, colon));
    if (address.scheme != "http" && address.scheme != "https") {
        return Error{"the address is neither http nor https"};
    }
    std::string_view authority = text.substr(colon + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        authority.remove_prefix(at + 1);
    }
    std::string_view port_text;
    if (authority.starts_with('[')) {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) return Error{"the address has an unclosed IPv6 host"};
        address.host = lower_case(authority.substr(1, close - 1));
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return Error{"the address has text after its IPv6 host"};
            port_text = after.substr(1);
        }
        in6_addr ignored{};
        if (inet_pton(AF_INET6, address.host.c_str(), &ignored) != 1) {
            return Error{"the address has an invalid IPv6 host"};
        }
    } else {
        // Without brackets the first ':' ends the host; a trailing ':' with nothing after it
        // leaves the port unset.
        const std::size_t port_colon = authority.find(':');
        address.host = lower_case(authority.substr(0, port_colon));
        if (port_colon != std::string_view::npos) port_text = authority.substr(port_colon + 1);
    }
    if (address.host.empty()) return Error{"the address has no host"};
    if (!port_text.empty()) {
        unsigned value = 0;
        // from_chars takes no sign and reports overflow as an error, and the whole text must be
        // digits. Values above 65535 are refused, while 0 is accepted.
        const auto [end, error] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), value);
        if (error != std::errc() || end != port_text.data() + port_text.size() || value > 65535) {
            return Error{"the address has an invalid port"};
        }
        address.port = static_cast<std::uint16_t>(value);
    }
    return address;
}

bool is_loopback_host(std::string_view host) {
    if (host == "localhost") return true;
    const std::string text(host);
    in_addr v4{};
    // Any IPv4 address whose first byte is 127 counts. The name must be written exactly
    // "localhost", which parsed hosts match because they are lower-cased.
    if (inet_pton(AF_INET, text.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, text.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
    return false;
}

Status check_fetch_address(std::string_view text) {
    auto address = parse_web_address(text);
    if (!address) return Error{"the address " + std::string(text) + " cannot be used: " + address.error()};
    if (address->scheme == "https" || is_loopback_host(address->host)) return {};
    return Error{"the address " + std::string(text) + " is refused: updates are fetched only over https"};
}

}  // namespace sondrel::updater
