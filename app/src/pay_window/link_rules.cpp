/*
 * Decides which addresses may be opened. Both checks parse through parse_unambiguous, then judge
 * host, scheme, port and user information on the parsed parts.
 */
#include "pay_window/link_rules.hpp"

#include <algorithm>

#include "core_api/maker_service.hpp"
#include "text/unicode_text.hpp"

namespace sondrel {

namespace {

std::optional<http::UrlParts> parse_unambiguous(std::string_view text) {
    // Refused before parsing: a backslash anywhere, even in the path or query, rejects the whole
    // address.
    if (text.find('\\') != std::string_view::npos) return std::nullopt;
    Result<http::UrlParts> parts = http::parse_absolute_url(text);
    if (!parts) return std::nullopt;
    return std::move(*parts);
}

}  // namespace

std::optional<http::UrlParts> check_maker_url(std::string_view text) {
    std::optional<http::UrlParts> parts = parse_unambiguous(trim_white_space(text));
    if (!parts || parts->has_user_info || parts->host.empty()) return std::nullopt;
    if (!is_maker_host(parts->host) || parts->scheme != "https") return std::nullopt;
    return parts;
}

std::optional<http::UrlParts> check_regulation_url(std::string_view text) {
    // Only the maker check trims white space; here the text reaches the parser as given,
    // surrounding white space included.
    std::optional<http::UrlParts> parts = parse_unambiguous(text);
    if (!parts) return std::nullopt;
    if (std::find(kFishingRegulationHosts.begin(), kFishingRegulationHosts.end(), parts->host) ==
        kFishingRegulationHosts.end()) {
        return std::nullopt;
    }
    if (parts->scheme != "https" || parts->names_port || parts->has_user_info) return std::nullopt;
    return parts;
}

}  // namespace sondrel
