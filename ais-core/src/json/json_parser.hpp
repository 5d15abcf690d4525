// Reads JSON text into the strict document model (json_value.hpp).
//
// The text is the whole document: white space may surround the one value,
// anything else after it is refused. A leading byte-order mark is not white
// space and is refused like any other stray byte. Errors read as the common
// JSON reader texts ("expected value", "trailing comma", "EOF while parsing
// an object", ...) followed by " at line N column M", columns counted in
// bytes and pointing at the offending byte (0 for an empty line at the end).
#pragma once

#include <string_view>

#include "core/result.hpp"
#include "json/json_value.hpp"

namespace sondrel::json {

// Nesting deeper than this is refused ("recursion limit exceeded"), so that
// hostile input cannot exhaust the stack.
inline constexpr int kMaxNesting = 128;

Result<Value> parse_json(std::string_view text);

// " at line N column M", the suffix of every error that points into text.
std::string position_suffix(Position at);

}  // namespace sondrel::json
