/*
 * Chooses the backend origin for the account requests. The SONDREL_BACKEND_URL value is used when
 * it passes backend_base_url_from's checks; otherwise the built-in origin is used. A rejected or
 * non-UTF-8 value falls back without reporting any error.
 */
#include "sondrel_auth/backend_base_url.hpp"

#include <cstdlib>

#include "product/backend_address.hpp"
#include "text/unicode_text.hpp"

namespace sondrel {

std::string backend_base_url_from(std::optional<std::string_view> value) {
    const std::string fallback(kBuiltInBackendBaseUrl);
    if (!value) return fallback;
    std::string_view text = trim_white_space(*value);
    while (!text.empty() && text.back() == '/') text.remove_suffix(1);
    if (text.empty()) return fallback;
    const std::size_t separator = text.find("://");
    if (separator == std::string_view::npos) return fallback;
    const std::string_view scheme = text.substr(0, separator);
    const std::string_view rest = text.substr(separator + 3);
    std::string_view host;
    if (rest.starts_with('[')) {
        const std::size_t close = rest.find(']');
        // A bracketed IPv6 host keeps its brackets: "[::1]:8080" gives the host "[::1]".
        host = close == std::string_view::npos ? rest : rest.substr(0, close + 1);
    } else {
        host = rest.substr(0, rest.find_first_of(":/"));
    }
    if (rest.find_first_of("@?#") != std::string_view::npos) return fallback;
    const bool loopback = host == "127.0.0.1" || host == "localhost" || host == "[::1]";
    if (scheme == "https" || (scheme == "http" && loopback)) return std::string(text);
    return fallback;
}

std::string backend_base_url() {
    const char* raw = std::getenv("SONDREL_BACKEND_URL");
    if (raw == nullptr || !is_valid_utf8(raw)) return backend_base_url_from(std::nullopt);
    return backend_base_url_from(std::string_view(raw));
}

}  // namespace sondrel
