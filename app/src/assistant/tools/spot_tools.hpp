// The assistant's hands on the crew's book of fishing grounds: save, change,
// delete and list spots, the same book the spot panel edits. The model's
// arguments are read leniently (a value of the wrong type is absent) and
// handed to the spot store, which cleans and checks every field itself, so
// a spot saved by the assistant obeys exactly the rules of one saved by
// hand. Every change that reaches the store is announced to the page once,
// so its spot list follows; a failed call changes nothing and says nothing.
#pragma once

#include <functional>
#include <optional>

#include <nlohmann/json.hpp>

#include "assistant/geo/lon_lat.hpp"
#include "assistant/tools/tool_result.hpp"
#include "sondrel_auth/ui_language.hpp"
#include "store/ais_store.hpp"
#include "store/spot_store.hpp"

namespace sondrel {

// Called once after each change of the book (the turn sends spots_changed).
using SpotsChangedNotice = std::function<void()>;

// The object that describes one spot to the model; with a reference point
// it adds the distance (nm, one decimal) and the bearing from it.
nlohmann::json spot_summary(const FishingSpot& spot, std::optional<LonLat> reference, UiLanguage language);

// save_fishing_spot: at "lat"/"lon" (source "ai") or at the own vessel's
// position (source "own_vessel") when "use_own_position" is true or neither
// coordinate is given.
ToolResult save_fishing_spot_tool(const SpotStore& spots, const AisStore& ais, UiLanguage language,
                                  const nlohmann::json& arguments, const SpotsChangedNotice& changed);

// update_fishing_spot: changes the given fields of spot "id".
ToolResult update_fishing_spot_tool(const SpotStore& spots, UiLanguage language, const nlohmann::json& arguments,
                                    const SpotsChangedNotice& changed);

// delete_fishing_spot: deletes spot "id", answering its name.
ToolResult delete_fishing_spot_tool(const SpotStore& spots, UiLanguage language, const nlohmann::json& arguments,
                                    const SpotsChangedNotice& changed);

// list_fishing_spots: the spots matching "query" (name, note or species,
// case-insensitive), nearest to "lat"/"lon" or the own vessel first when a
// reference is known, at most "limit" (default 20, 1..100).
ToolResult list_fishing_spots_tool(const SpotStore& spots, const AisStore& ais, UiLanguage language,
                                   const nlohmann::json& arguments);

}  // namespace sondrel
