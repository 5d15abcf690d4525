// The snapshot of the map that the page sends with every chat question:
// the view (centre, zoom, bounds), the point and date the user picked, the
// zone attached to the chat and the workspace on screen. Every field may be
// left out or null, both meaning "not there"; a field that is there must be
// well formed, or the whole question is refused.
#pragma once

#include <optional>
#include <string>

#include "assistant/geo/lon_lat.hpp"
#include "assistant/request/bounding_box.hpp"
#include "assistant/request/workspace_context.hpp"
#include "assistant/request/zone_context.hpp"
#include "core/result.hpp"
#include "json/json_value.hpp"
#include "json/record_reader.hpp"

namespace sondrel {

struct MapContext {
    std::optional<LonLat> center;
    std::optional<double> zoom;
    std::optional<BoundingBox> bounds;
    std::optional<LonLat> picked;
    std::optional<std::string> date;  // the map timeline's date, as the page wrote it
    std::optional<ZoneContext> zone;
    std::optional<WorkspaceContext> workspace;
};

// From an object with the keys "center", "zoom", "bounds", "picked",
// "date", "zone", "workspace", or an array of those values in that order
// (the first six required, "workspace" may be left off).
Result<MapContext> read_map_context(const json::Value& value, const json::ReadContext& context);

}  // namespace sondrel
