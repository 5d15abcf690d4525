// get_fishing_conditions: what can be fished at one point and how the sea is
// there. The point is the own vessel's position or one the model names; the
// data server's species summary for it is reshaped into a compact result
// for the model (per species the verdict, the habitat near the point and the
// nearest hotspot; the sea conditions measured there; the active closures;
// the headline and closure warning in the user's language) with a fixed
// note on how to read the scores. Any shape of answer gives a result.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "assistant/tools/data_api.hpp"
#include "assistant/tools/tool_result.hpp"
#include "sondrel_auth/ui_language.hpp"
#include "store/ais_store.hpp"

namespace sondrel {

// The result for the model from the server's answer; never fails.
nlohmann::json fishing_conditions_result(const nlohmann::json& answer, const std::optional<std::string>& date,
                                         UiLanguage language, double lat, double lon);

// The tool: "lat"/"lon" or the own vessel ("use_own_position" true, or no
// pair of numbers), "date" (else the map's date), "species_ids".
ToolResult fishing_conditions_tool(const AisStore& ais, const DataApiContext& data, const nlohmann::json& arguments,
                                   const std::optional<std::string>& map_date);

}  // namespace sondrel
