// Hands a value read by the strict reader to code that builds JSON answers
// with nlohmann::ordered_json (for example a message's parts, stored and
// answered as they were sent). Key order is kept; a key given twice keeps its
// first place and its last value, as JSON objects in memory commonly do.
#pragma once

#include <nlohmann/json.hpp>

#include "json/json_value.hpp"

namespace sondrel::json {

nlohmann::ordered_json to_ordered_json(const Value& value);

}  // namespace sondrel::json
