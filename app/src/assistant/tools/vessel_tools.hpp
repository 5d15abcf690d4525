// The assistant's view of the AIS picture: where the own vessel is and which
// vessels are around a point. The model calls these tools with arguments of
// its own making; the answers come from the AIS store of this computer and
// are written for the model (English keys, nautical miles, degrees), with a
// one-line summary for the user in the interface language.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "assistant/tools/tool_result.hpp"
#include "core/result.hpp"
#include "sondrel_auth/ui_language.hpp"
#include "store/ais_queries.hpp"
#include "store/ais_store.hpp"
#include "time/utc_time.hpp"

namespace sondrel {

// The own vessel's latest stored position. Fails with the store's error, or
// with the localized advice to set the own MMSI or start AIS input when the
// store has no own position; the spot and conditions tools use it too.
Result<AisTarget> own_vessel_tool(const AisStore& ais, UiLanguage language);

// The cutoff of list_nearby_vessels as it goes to the store: RFC 3339 in UTC
// with the offset "+00:00" and a fraction only when the time has one (3, 6
// or 9 digits, as few as hold it exactly).
std::string rfc3339_zero_offset_text(UtcTime time);

// get_own_vessel_position: the own vessel with the age of its position
// (minutes, one decimal, against `now`) and whether it is stale (> 30 min).
ToolResult own_vessel_position_tool(const AisStore& ais, UiLanguage language, const UtcClock& now);

// list_nearby_vessels: vessels seen within "max_age_minutes" (default 120,
// 1..10080) and "radius_nm" (default 20, 0.5..200) of "lat"/"lon" or of the
// own vessel, nearest first, at most 30.
ToolResult nearby_vessels_tool(const AisStore& ais, UiLanguage language, const nlohmann::json& arguments,
                               const UtcClock& now);

}  // namespace sondrel
