// The zone the user has attached to a chat question: a saved zone picked in
// the zone panel, or one still being drawn on the map. It reaches the back
// end inside the chat request's map context and is read strictly, like every
// record the page sends: unknown keys ignored, a key given twice refused,
// `ring` required, `drawn` false when left out (but null refused).
#pragma once

#include <optional>
#include <string>

#include "assistant/geo/lon_lat.hpp"
#include "core/result.hpp"
#include "json/json_value.hpp"
#include "json/record_reader.hpp"

namespace sondrel {

struct ZoneContext {
    std::optional<std::string> id;
    std::optional<std::string> name;
    Ring ring;
    bool drawn = false;
};

// From a JSON object with the keys "id", "name", "ring", "drawn", or an array
// of those values in that order (the first three required, "drawn" may be
// left off).
Result<ZoneContext> read_zone_context(const json::Value& value, const json::ReadContext& context);

}  // namespace sondrel
