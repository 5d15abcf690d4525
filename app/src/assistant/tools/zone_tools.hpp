// The assistant's two tools over the account's saved fishing zones:
// list_fishing_zones lists them, get_zone_conditions finds the zone the
// model means (the one attached to the chat, or a saved zone fetched by its
// id) and describes it with the zone conditions.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "assistant/request/zone_context.hpp"
#include "assistant/tools/data_api.hpp"
#include "assistant/tools/tool_result.hpp"
#include "assistant/tools/zone_polygon.hpp"
#include "core/result.hpp"

namespace sondrel {

inline constexpr std::size_t kMaxListedZones = 50;

// The first 50 saved zones, each marked when it is the chat's saved zone.
ToolResult list_fishing_zones_tool(const DataApiContext& data, const std::optional<ZoneContext>& chat_zone);

// A saved zone as the backend sent it (its "polygonGeoJson" a text or a
// value; a Feature, Polygon or MultiPolygon), validated.
Result<ZonePolygon> zone_from_saved(const nlohmann::json& zone);

// "zone_id" (else the chat's zone), "date" (else the map's), "species_ids"
// (else the default species).
ToolResult zone_conditions_tool_call(const DataApiContext& data, const nlohmann::json& arguments,
                                     const std::optional<ZoneContext>& chat_zone,
                                     const std::optional<std::string>& map_date);

}  // namespace sondrel
