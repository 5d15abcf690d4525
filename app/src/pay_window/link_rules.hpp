// Which addresses the application opens outside its own page: pages on the
// maker's domain (in the browser or the payment window) and the public
// pages of four government fishing-regulation sites (in the browser).
//
// Addresses are read by libcurl's parser. An address that a browser and
// that parser could read differently is refused: a backslash is a path
// separator to a browser but part of the user information to libcurl, so
// the two would name different hosts.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "http/url_parts.hpp"

namespace sondrel {

// Host names compared whole: no sub-domain of them is accepted.
inline constexpr std::array<std::string_view, 4> kFishingRegulationHosts = {
    "www.fisheries.go.th",
    "www4.fisheries.go.th",
    "www.dmcr.go.th",
    "tongcucthuysan.gov.vn",
};

// An https address on the maker's domain or a name under it, without user
// information, trimmed of white space first. Port, path, query and fragment
// are not judged. The parsed address is what is opened afterwards.
std::optional<http::UrlParts> check_maker_url(std::string_view text);

// An https address on one of the regulation sites, with no port but the
// default and no user information.
std::optional<http::UrlParts> check_regulation_url(std::string_view text);

}  // namespace sondrel
