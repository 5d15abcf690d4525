// show_on_map: the assistant moves the application's main map to a point.
// The page flies there as soon as the event arrives; the model is then told
// whether the point lies inside the sea region of the user's account, since
// outside it the page has no data and stops the map at the region's edge,
// and the model must not claim that the map shows the point.
#pragma once

#include <functional>

#include <nlohmann/json.hpp>

#include "assistant/request/map_context.hpp"
#include "assistant/tools/tool_result.hpp"
#include "sondrel_auth/ui_language.hpp"

namespace sondrel {

// Sends the fly_to action to the page (the turn's map_action event).
using SendMapAction = std::function<void(const nlohmann::json& action)>;

// True when the workspace has no sea region, the region has no usable box,
// or some usable box holds the point (edges included).
bool sea_region_contains(const MapContext& map, double lat, double lon);

// "lat" and "lon" required and on the globe, "label" (first 60 characters,
// untrimmed), "zoom" (default 9, 2..16). The action is sent before the sea
// region is looked at, whatever it says.
ToolResult show_on_map_tool(const nlohmann::json& arguments, UiLanguage language, const MapContext& map,
                            const SendMapAction& send_map_action);

}  // namespace sondrel
