// Reads a LinksConfig from JSON: the text of ais-links.json, or the value of
// a command argument. A record is an object (unknown keys ignored, a known
// key given twice refused, a missing key defaulted) or an array of its
// values in field order. Numbers must be whole and within their type; null
// is refused for every LinksConfig key and means "absent" for the optional
// fields of a source. Only the file's errors carry " at line N column M".
#pragma once

#include <string_view>

#include "core/result.hpp"
#include "json/json_value.hpp"
#include "json/record_reader.hpp"
#include "links/links_config.hpp"

namespace sondrel::links {

Result<LinksConfig> read_links_config(const json::Value& value, const json::ReadContext& context);

// A LinkKind: one of "udp", "tcp", "serial", "gpsd" exactly, or an object
// with exactly one such key whose value is null.
Result<LinkKind> read_link_kind(const json::Value& value, const json::ReadContext& context);

// The whole text of the file: one LinksConfig, white space around it, nothing else.
Result<LinksConfig> parse_links_config_text(std::string_view text);

}  // namespace sondrel::links
