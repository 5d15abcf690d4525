// Writes a LinksConfig as JSON: every key of every record in field order, an
// absent optional as null. The file form is the common pretty layout (two
// blanks per level, "key": value, [] for an empty list) without a final
// newline; the interface gets the same keys and values without white space.
// Text that is not valid UTF-8 is written with U+FFFD in place of each bad
// sequence, so the file can always be read back.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "links/links_config.hpp"

namespace sondrel::links {

nlohmann::ordered_json links_config_json(const LinksConfig& config);

std::string links_config_file_text(const LinksConfig& config);

std::string links_config_compact_text(const LinksConfig& config);

}  // namespace sondrel::links
