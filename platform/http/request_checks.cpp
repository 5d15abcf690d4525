/*
 * Checks header names and values against HTTP's character rules, and percent-encodes the non-ASCII
 * bytes that follow a URL's authority.
 */
#include "http/request_checks.hpp"

#include <algorithm>
#include <cstring>

namespace sondrel::http {

// True only for a non-empty run of visible ASCII with no separator, so "Content-Type" passes and
// "Bad Name" fails on its space.
bool is_http_token(std::string_view text) {
    if (text.empty()) return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7f) return false;
        return std::strchr("\"(),/:;<=>?@[\\]{}", c) == nullptr;
    });
}

// An empty value passes; tab is the only control byte allowed, and DEL is refused.
bool is_header_value(std::string_view text) {
    return std::none_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && c != '\t') || byte == 0x7f;
    });
}

std::string encode_non_ascii(std::string_view url) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    // The authority ends at the first "/", "?" or "#" after "://".
    std::size_t start = 0;
    // Without "://", start stays 0 and the whole text is encoded; with no path, query or fragment
    // it returns unchanged, so host bytes are never touched.
    if (const std::size_t scheme_end = url.find("://"); scheme_end != std::string_view::npos) {
        start = url.find_first_of("/?#", scheme_end + 3);
        if (start == std::string_view::npos) return std::string(url);
    }
    std::string out(url.substr(0, start));
    for (const char c : url.substr(start)) {
        const auto byte = static_cast<unsigned char>(c);
        // ASCII, including '%' and spaces, is copied as is; byte 0xC3 becomes "%C3".
        if (byte < 0x80) {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0f];
        }
    }
    return out;
}

}  // namespace sondrel::http
