// get_fishing_closures: the legal fishing closures (spawning, breeding and
// nursery bans, closed seasons) on a day, optionally only those over the map
// area in view, from the data server, one compact object per closure with
// its official source and the server's disclaimer. The closure request and
// the per-closure object also serve the zone tool, over a zone's box.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "assistant/tools/data_api.hpp"
#include "assistant/tools/tool_result.hpp"
#include "sondrel_auth/ui_language.hpp"

namespace sondrel {

inline constexpr std::size_t kMaxListedClosures = 60;

// P's member key + "_vi"/"_en"/"_th" (English for Chinese), or when that is
// absent key + "_en": a text cut to `limit` characters with "…"; none for
// any other value, or when neither member exists.
std::optional<std::string> localized_field(const nlohmann::json& properties, std::string_view key,
                                           UiLanguage language, std::size_t limit);

// One closure for the model, from its properties (every key always present).
nlohmann::json closure_summary(const nlohmann::json& properties, UiLanguage language);

// Widens [west, south, east, north] by every position of nested GeoJSON
// coordinate arrays (holes and every polygon included; altitudes ignored).
void geometry_bbox(const nlohmann::json& coordinates, std::array<double, 4>& box);

// The box of a feature's geometry rounded to 3 decimals, or null.
nlohmann::json feature_bbox(const nlohmann::json& feature);

// GET "/api/sondrel/closures" with "status", "bbox" (four decimals) and
// "date", in this order; 30 s.
DataAnswer fetch_closures(const DataApiContext& context, const std::optional<std::array<double, 4>>& box,
                          std::string_view status, const std::optional<std::string>& date);

// The tool. `map_date` and `map_bounds` are the request's map context.
ToolResult fishing_closures_tool(const DataApiContext& data, const nlohmann::json& arguments,
                                 const std::optional<std::string>& map_date,
                                 const std::optional<std::array<double, 4>>& map_bounds);

}  // namespace sondrel
