/*
 * Checks a method and a path from the page. is_allowed_api_path runs its tests in order, each able
 * to refuse: length and leading slash, then characters on the raw path, then escapes, segments and
 * prefixes on an ASCII-lowercased copy, so "%2E" and "/API/V1/" are caught like their lowercase
 * forms. The query is cut off before the segment and prefix tests, but the character and
 * encoded-separator tests cover the whole path, query included.
 */
#include "sondrel_auth/api_path_rules.hpp"

#include <array>

#include "text/ascii_case.hpp"
#include "text/hex_digit.hpp"
#include "text/unicode_text.hpp"

namespace sondrel {

namespace {

constexpr std::array<std::string_view, 5> kAllowedPrefixes = {"/api/v1/", "/api/sondrel/", "/api/mobile-marine/",
                                                              "/api/species", "/api/layers"};

bool is_unreserved(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

bool has_refused_character(std::string_view path) {
    for (std::size_t pos = 0; pos < path.size();) {
        const char32_t c = next_char(path, pos);
        // next_char decodes one code point and advances pos, so the C1 controls U+0080 to U+009F
        // are matched as characters, not as UTF-8 bytes.
        if (is_white_space(c) || c <= 0x1f || (c >= 0x7f && c <= 0x9f) || c == '#' || c == '\\') return true;
    }
    return false;
}

// A "%XX" standing for a letter, a digit, "-", ".", "_" or "~".
bool has_unreserved_escape(std::string_view part) {
    // The bound i + 2 < size skips a '%' with fewer than two characters after it. "%61" gives
    // 6*16+1 = 97, 'a', and is refused; "%20" gives 32, which is not unreserved, and passes this
    // test.
    for (std::size_t i = 0; i + 2 < part.size(); ++i) {
        if (part[i] != '%') continue;
        const int high = hex_digit_value(part[i + 1]);
        const int low = hex_digit_value(part[i + 2]);
        if (high >= 0 && low >= 0 && is_unreserved(static_cast<char>(high * 16 + low))) return true;
    }
    return false;
}

bool has_refused_segment(std::string_view path) {
    while (true) {
        const std::size_t slash = path.find('/');
        const std::string_view segment = path.substr(0, slash);
        // Segments are compared whole, so "admins" passes and "admin" does not; the empty first
        // segment before the leading slash matches none of these.
        if (segment == "admin" || segment == ".." || segment == ".") return true;
        if (slash == std::string_view::npos) return false;
        path.remove_prefix(slash + 1);
    }
}

bool matches_prefix(std::string_view path, std::string_view prefix) {
    if (!path.starts_with(prefix)) return false;
    // A prefix without a trailing slash must end at a segment boundary: "/api/species" matches
    // "/api/species" and "/api/species/1", but not "/api/speciesx".
    return path.size() == prefix.size() || prefix.ends_with('/') || path[prefix.size()] == '/';
}

}  // namespace

std::optional<std::string> api_method(std::string_view method) {
    std::string upper = ascii_upper(trim_white_space(method));
    for (std::string_view allowed : {"GET", "POST", "PUT", "PATCH", "DELETE"}) {
        if (upper == allowed) return upper;
    }
    return std::nullopt;
}

bool is_allowed_api_path(std::string_view path) {
    if (path.empty() || path.size() > kMaxApiPathBytes) return false;
    if (!path.starts_with('/') || path.starts_with("//")) return false;
    if (has_refused_character(path)) return false;
    const std::string lower = ascii_lower(path);
    const std::string_view l(lower);
    for (std::string_view encoded : {"%2e", "%2f", "%5c"}) {
        if (l.find(encoded) != std::string_view::npos) return false;
    }
    const std::string_view s = l.substr(0, l.find('?'));
    if (has_unreserved_escape(s)) return false;
    if (has_refused_segment(s)) return false;
    // Because this runs on the lowercased path without its query, "/API/V1/Auth?x=1" is refused as
    // well.
    if (s == "/api/v1/auth" || s.starts_with("/api/v1/auth/")) return false;
    for (std::string_view prefix : kAllowedPrefixes) {
        if (matches_prefix(s, prefix)) return true;
    }
    return false;
}

}  // namespace sondrel
