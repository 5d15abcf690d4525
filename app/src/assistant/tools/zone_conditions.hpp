// get_zone_conditions over a validated zone: for each fish species how much
// suitable habitat lies inside the zone and how it stands at the zone's
// centre, the sea conditions over the zone, the current speed, the legal
// closures touching it, and an explicit list of what the data server could
// not give. The requests run together (at most 16 at a time); a failed or
// missing piece of data is a gap in the result, never a failure of the tool.
// A cancel ends every request within about a second (each carries the
// turn's stop check, and one not yet sent is not sent), and the tool then
// ends stopped.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "assistant/tools/data_api.hpp"
#include "assistant/tools/tool_result.hpp"
#include "assistant/tools/zone_polygon.hpp"

namespace sondrel {

inline constexpr double kHighHabitatScore = 75.0;

// The species asked for when the model names none, in this order.
const std::vector<std::string>& default_zone_species();

// The share (percent, whole) of a habitat statistics answer's cells scoring
// at least 75, from its min, max and histogram; none when it cannot be told.
std::optional<double> habitat_high_share(const nlohmann::json& stats);

// One (sort key, species entry) per species, in list order. `habitat` holds
// each species' habitat statistics outcome, in the same order; `entries` the
// point summary's species objects by id.
std::vector<std::pair<double, nlohmann::json>> species_zone_summary(
    const std::vector<std::string>& species_ids, const std::vector<DataAnswer>& habitat,
    const std::vector<std::pair<std::string, nlohmann::json>>& entries, const std::string& name_key,
    const Ring& ring);

// The whole tool over one zone; fails only when stopped.
ToolResult zone_conditions_tool(const ZonePolygon& zone, const std::vector<std::string>& species_ids,
                                const std::optional<std::string>& date, const DataApiContext& context);

}  // namespace sondrel
