// The JSON answer of the link commands: one compact object, keys in field
// order, every optional key present (null when absent). Texts that are not
// valid UTF-8 (a device's product name, a system error) get U+FFFD.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "links/links_status.hpp"

namespace sondrel::links {

nlohmann::ordered_json links_status_json(const LinksStatus& status);

std::string serialize_links_status(const LinksStatus& status);

}  // namespace sondrel::links
