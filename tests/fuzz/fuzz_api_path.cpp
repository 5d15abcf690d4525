// The page's backend calls carry the user's token, so the path check must
// hold for any bytes: every accepted path, read as a server would (ASCII
// case folded, escapes of plain characters decoded), stays under an allowed
// prefix, out of the sign-in endpoints and free of "admin" and dot
// segments before its query.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "sondrel_auth/api_path_rules.hpp"

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool unreserved(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// Lower-cased, with every escape of an unreserved character decoded (and
// lower-cased again, as a case-blind router would).
std::string as_a_server_reads(std::string_view path) {
    std::string lower;
    for (char c : path) lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    std::string out;
    for (std::size_t i = 0; i < lower.size(); ++i) {
        if (lower[i] == '%' && i + 2 < lower.size()) {
            const int high = hex_value(lower[i + 1]);
            const int low = hex_value(lower[i + 2]);
            if (high >= 0 && low >= 0) {
                char decoded = static_cast<char>(high * 16 + low);
                if (unreserved(decoded)) {
                    if (decoded >= 'A' && decoded <= 'Z') decoded = static_cast<char>(decoded - 'A' + 'a');
                    out += decoded;
                    i += 2;
                    continue;
                }
            }
        }
        out += lower[i];
    }
    return out;
}

bool starts_with_allowed_prefix(std::string_view s) {
    for (std::string_view prefix : {"/api/v1/", "/api/sondrel/", "/api/mobile-marine/"}) {
        if (s.starts_with(prefix)) return true;
    }
    for (std::string_view prefix : {"/api/species", "/api/layers"}) {
        if (s.starts_with(prefix) && (s.size() == prefix.size() || s[prefix.size()] == '/')) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view path(reinterpret_cast<const char*>(data), size);
    if (!sondrel::is_allowed_api_path(path)) return 0;
    const std::string read = as_a_server_reads(path);
    const std::string_view s = std::string_view(read).substr(0, read.find('?'));
    std::string_view rest = s;
    while (true) {
        const std::size_t slash = rest.find('/');
        const std::string_view segment = rest.substr(0, slash);
        if (segment == "admin" || segment == ".." || segment == ".") std::abort();
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    if (s == "/api/v1/auth" || s.starts_with("/api/v1/auth/")) std::abort();
    if (!starts_with_allowed_prefix(s)) std::abort();
    return 0;
}
