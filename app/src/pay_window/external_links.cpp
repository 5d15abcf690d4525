/*
 * Checks an address against the maker or regulation rules, then hands the parsed text, not the
 * caller's text, to xdg-open through start_detached.
 */
#include "pay_window/external_links.hpp"

#include <string>

#include "pay_window/link_rules.hpp"
#include "process_launch/detached_process.hpp"

namespace sondrel {

Status open_in_browser(std::string_view url) {
    return platform::start_detached("xdg-open", {std::string(url)});
}

Status open_external(std::string_view url) {
    const std::optional<http::UrlParts> parts = check_maker_url(url);
    // A refused address never reaches the opener; the caller gets this fixed text.
    if (!parts) return Error{"This address cannot be opened"};
    return open_in_browser(parts->text);
}

Status open_fishing_zone_source(std::string_view url) {
    const std::optional<http::UrlParts> parts = check_regulation_url(url);
    if (!parts) return Error{"Unknown fishing regulation source"};
    return open_in_browser(parts->text);
}

}  // namespace sondrel
