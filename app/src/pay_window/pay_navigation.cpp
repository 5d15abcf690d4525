/*
 * Judges each navigation of the payment window. pay_navigation_allowed reads the scheme itself and
 * lets about:, blob: and data: through. For https it parses the address and refuses hosts that
 * name this machine or its network, either by name (localhost) or as an IP literal decoded with
 * inet_pton.
 */
#include "pay_window/pay_navigation.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "http/url_parts.hpp"
#include "text/ascii_case.hpp"

namespace sondrel {

namespace {

// The scheme as RFC 3986 writes it (letter, then letters, digits, "+-."),
// lower-cased; empty when the text does not start with one.
std::string scheme_of(std::string_view url) {
    // The first colon ends the scheme. A colon at position 0, or a character outside the scheme
    // alphabet, yields empty, so "1http:" and "ht tp:" count as having no scheme and are refused.
    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return {};
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = url[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (!letter && !(i > 0 && other)) return {};
    }
    return ascii_lower(url.substr(0, colon));
}

bool is_local_v4(const std::uint8_t* a) {
    // (a[1] & 0xf0) == 16 keeps 172.16 through 172.31: for 172.31, 0x1f masks to 0x10 and passes,
    // while 172.32 is 0x20 and fails.
    return a[0] == 127 || a[0] == 0 || a[0] == 10 || (a[0] == 172 && (a[1] & 0xf0) == 16) ||
           (a[0] == 192 && a[1] == 168) || (a[0] == 169 && a[1] == 254);
}

bool is_local_v6(const std::uint8_t* a) {
    static constexpr std::array<std::uint8_t, 16> kLoopback = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    static constexpr std::array<std::uint8_t, 16> kUnspecified = {};
    if (std::equal(kLoopback.begin(), kLoopback.end(), a) || std::equal(kUnspecified.begin(), kUnspecified.end(), a)) {
        return true;
    }
    if ((a[0] & 0xfe) == 0xfc) return true;                  // fc00::/7
    if (a[0] == 0xfe && (a[1] & 0xc0) == 0x80) return true;  // fe80::/10
    // ::ffff:a.b.c.d
    const bool mapped = std::all_of(a, a + 10, [](std::uint8_t b) { return b == 0; }) && a[10] == 0xff && a[11] == 0xff;
    return mapped && is_local_v4(a + 12);
}

bool is_local_host_name(std::string_view host) {
    while (host.ends_with('.')) host.remove_suffix(1);
    return host == "localhost" || host.ends_with(".localhost");
}

}  // namespace

bool is_local_ip_literal(std::string_view host) {
    std::string text(host);
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']') text = text.substr(1, text.size() - 2);
    // A zone ("fe80::1%25eth0") names an interface, not another address.
    if (const std::size_t zone = text.find('%'); zone != std::string::npos) text.resize(zone);
    std::uint8_t bytes[16] = {};
    // IPv4 is tried first. bytes holds 16 bytes, so either family fits; text that is neither gives
    // false, leaving names to is_local_host_name.
    if (inet_pton(AF_INET, text.c_str(), bytes) == 1) return is_local_v4(bytes);
    if (inet_pton(AF_INET6, text.c_str(), bytes) == 1) return is_local_v6(bytes);
    return false;
}

bool pay_navigation_allowed(std::string_view url) {
    const std::string scheme = scheme_of(url);
    if (scheme == "about" || scheme == "blob" || scheme == "data") return true;
    if (scheme != "https") return false;
    Result<http::UrlParts> parts = http::parse_absolute_url(url);
    if (!parts || parts->host.empty()) return false;
    return !is_local_host_name(parts->host) && !is_local_ip_literal(parts->host);
}

}  // namespace sondrel
