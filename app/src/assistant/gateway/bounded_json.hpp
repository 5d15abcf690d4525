// JSON text from the AI gateway or the model read into nlohmann values.
// nlohmann's parser, copies and writer recurse once per nesting level, so a
// value nested deeper than the strict reader allows (json::kMaxNesting)
// counts as not JSON at all rather than risking the stack.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace sondrel {

// The value, or null when the text is not JSON or is nested too deep.
nlohmann::json parse_bounded_json(std::string_view text);

// Compact JSON text; invalid UTF-8 in a string becomes U+FFFD instead of
// an exception.
std::string compact_json(const nlohmann::json& value);

}  // namespace sondrel
