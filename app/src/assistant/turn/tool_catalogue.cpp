// The catalogue is built in code from a few schema helpers; nlohmann's
// objects keep their keys in byte order, which is the order they are sent in.
#include "assistant/turn/tool_catalogue.hpp"

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

namespace sondrel {

namespace {

using nlohmann::json;

// For example, property("number") gives {"type":"number"}. The "description" key is added only
// when a description is passed.
json property(std::string_view type, std::optional<std::string_view> description = std::nullopt) {
    json schema = {{"type", type}};
    if (description) schema["description"] = *description;
    return schema;
}

// An array whose items must be strings, used for species lists and other text lists.
json text_list(std::optional<std::string_view> description = std::nullopt) {
    json schema = property("array", description);
    schema["items"] = {{"type", "string"}};
    return schema;
}

// Builds a JSON array in the order given. Unlike object keys, array elements keep that order, so
// "enum" and "required" lists go out as written.
json string_enum(std::initializer_list<std::string_view> values) {
    json list = json::array();
    for (std::string_view value : values) list.push_back(value);
    return list;
}

// An integer from 1 to 5 inclusive, enforced by the schema itself rather than only described in
// text.
json rating_property(std::optional<std::string_view> description) {
    json schema = property("integer", description);
    schema["minimum"] = 1;
    schema["maximum"] = 5;
    return schema;
}

// An object schema of the tool's input; "required" only when not empty.
json input_schema(json properties, std::initializer_list<std::string_view> required = {}) {
    // additionalProperties false means the schema admits no key outside the listed properties.
    // input_schema(json::object()) gives a tool with no inputs at all.
    json schema = {{"type", "object"}, {"properties", std::move(properties)}, {"additionalProperties", false}};
    // An empty required list is left out rather than sent as [].
    if (required.size() > 0) schema["required"] = string_enum(required);
    return schema;
}

json tool(std::string_view name, std::string_view description, json schema) {
    // Each entry has exactly three keys. Since these objects keep their keys in byte order, they
    // are sent as description, input_schema, name.
    return {{"name", name}, {"description", description}, {"input_schema", std::move(schema)}};
}

// Shared species text for get_fishing_conditions. get_zone_conditions only points to it in words.
constexpr std::string_view kSpeciesIds =
    "Sondrel species ids: ca_ngu_vay_vang (yellowfin tuna), ca_ngu_dai_duong (bigeye tuna), ca_thu (Spanish "
    "mackerel), ca_bac_ma (Indo-Pacific mackerel, pla thu), ca_nuc_suong (round scad), ca_noi_nho (small pelagics), "
    "ca_chich (coastal sardine), muc_noi (surface squid), muc_day (bottom squid). There is no `tuna` id: for tuna in "
    "general pass both ca_ngu_vay_vang and ca_ngu_dai_duong. Empty for all.";

// Takes no arguments: the properties are empty and nothing is required.
json vessel_tools_own() {
    return tool("get_own_vessel_position",
                "Current own-vessel position from AIS stored on this computer: coordinates, COG, SOG, heading, report "
                "time and age in minutes. Use when the user asks where the vessel is, or when the vessel position is "
                "needed for distances or saving a fishing ground.",
                input_schema(json::object()));
}

json vessel_tools_nearby() {
    return tool("list_nearby_vessels",
                "Other AIS vessels around the own vessel (or a given point), with distance in nautical miles and "
                "bearing.",
                input_schema({{"radius_nm", property("number", "Search radius in nautical miles. Default 20, max 200.")},
                              {"max_age_minutes",
                               property("number", "Only vessels reporting within this many minutes. Default 120.")},
                              {"lat", property("number", "Search centre (default: own vessel position).")},
                              {"lon", property("number")}}));
}

// Every input is optional. Leaving out lat and lon is the documented way to use the own vessel
// position, and nothing in the schema ties lat and lon together.
json fishing_conditions_tool() {
    return tool("get_fishing_conditions",
                "Per-species habitat suitability (suitability level, habitat score, nearest high-suitability habitat; "
                "an estimate from satellite and ocean-model data, not a probability of fish) and sea conditions "
                "(depth, temperature, salinity, current...) at a point from Sondrel data. Leave coordinates empty to "
                "use the own vessel position.",
                input_schema({{"lat", property("number")},
                              {"lon", property("number")},
                              {"use_own_position", property("boolean", "Use the own vessel position.")},
                              {"date", property("string", "Date YYYY-MM-DD, default latest.")},
                              {"species_ids", text_list(kSpeciesIds)}}));
}

// Every input is optional. An empty or absent zone_id means the zone attached to the chat.
json zone_conditions_tool() {
    return tool("get_zone_conditions",
                "Sondrel data for a whole fishing zone (a polygon): per-species habitat suitability inside the zone "
                "(mean and max habitat score, share of high-suitability area, the nearest high-suitability habitat "
                "from the zone centre and whether it lies inside the zone), sea-condition statistics over the zone "
                "(depth, temperature, salinity, current, waves, chlorophyll) and the legal closures overlapping it. "
                "Scores estimate habitat suitability, not a probability of fish. Leave zone_id empty for the zone "
                "attached to the chat; pass a zone_id from list_fishing_zones for another saved zone.",
                input_schema(
                    {{"zone_id",
                      property("string", "Saved zone id from list_fishing_zones. Empty: the zone attached to the chat.")},
                     {"date", property("string", "Date YYYY-MM-DD, default latest.")},
                     {"species_ids", text_list("Sondrel species ids as in get_fishing_conditions. Empty for all.")}}));
}

// Takes no input. The sign-in need is stated only in the description.
json fishing_zones_tool() {
    return tool("list_fishing_zones",
                "Fishing zones saved on the user's Sondrel account (the zones of the zone panel): id, name, area, "
                "centre, note. Needs the Sondrel sign-in.",
                input_schema(json::object()));
}

json closures_tool() {
    // The status text names a default that the schema does not set. Only the three enum values are
    // accepted.
    json status = property("string", "Default: active and upcoming.");
    status["enum"] = string_enum({"active", "upcoming", "all"});
    return tool("get_fishing_closures",
                "Legal fishing closures (spawning, breeding and nursery bans) from Sondrel regulations data: name, "
                "country and sea, status on the date (active, upcoming, inactive), dates and yearly season, protected "
                "species, banned and exempt gears, boundary precision and the official source. Use for questions "
                "about fishing bans, closed seasons and where fishing is allowed.",
                input_schema({{"date", property("string", "Date YYYY-MM-DD, default today.")},
                              {"status", std::move(status)},
                              {"in_view", property("boolean", "Only closures overlapping the map area in view.")}}));
}

// Both keys are optional and neither excludes the other. With neither, the description promises
// the table of contents.
json guide_tool() {
    return tool("app_guide",
                "Search the Sondrel user guide: how to use the app (map, layers with their colours and units, species "
                "profiles, weather and alerts, tools such as drawing and saving zones, AIS setup, units). Pass a few "
                "short keywords as query (any app language; English keywords match every language), or article_id to "
                "read one article in full. Without arguments it returns the table of contents.",
                input_schema({{"query",
                               property("string", R"(2-6 keywords, e.g. "draw save zone" or "chlorophyll unit".)")},
                              {"article_id", property("string", "Article id from an earlier app_guide result.")}}));
}

// Only name is required. The rating is limited to 1 to 5 by the schema, while depth_m's positivity
// is only described.
json save_spot_tool() {
    return tool("save_fishing_spot",
                "Save a fishing ground to the book on this computer. Use use_own_position=true to save exactly the "
                "current vessel position.",
                input_schema({{"name", property("string", "Short memorable name, in the reply language.")},
                              {"lat", property("number")},
                              {"lon", property("number")},
                              {"use_own_position", property("boolean")},
                              {"species", text_list("Species caught or targeted.")},
                              {"depth_m", property("number", "Depth in metres, positive.")},
                              {"rating", rating_property("Rating 1-5.")},
                              {"note", property("string")}},
                             {"name"}));
}

// Only id is required, so any subset of the other fields may be sent. The rating keeps its 1 to 5
// range but has no description.
json update_spot_tool() {
    return tool("update_fishing_spot", "Edit a saved fishing ground (only the fields sent change).",
                input_schema({{"id", property("integer")},
                              {"name", property("string")},
                              {"lat", property("number")},
                              {"lon", property("number")},
                              {"species", text_list()},
                              {"depth_m", property("number")},
                              {"rating", rating_property(std::nullopt)},
                              {"note", property("string")}},
                             {"id"}));
}

// The id is the single, required input. The "only when asked" rule is guidance in the description
// only.
json delete_spot_tool() {
    return tool("delete_fishing_spot", "Delete a saved fishing ground. Only when the user clearly asks.",
                input_schema({{"id", property("integer")}}, {"id"}));
}

// Nothing is required, and the limit of 20 is a default stated in words.
json list_spots_tool() {
    return tool("list_fishing_spots",
                "Saved fishing grounds, sorted by distance from the own vessel (or a given point), with nautical miles "
                "and bearing.",
                input_schema({{"query", property("string", "Filter by name, species or note.")},
                              {"lat", property("number")},
                              {"lon", property("number")},
                              {"limit", property("integer", "Default 20.")}}));
}

json chart_tool() {
    json kind = property("string");
    kind["enum"] = string_enum({"bar", "line", "area", "scatter", "pie"});
    json x = property("array", "Labels along the x axis (or pie slices).");
    // Each x label may be a string or a number, written as a list of types in "type".
    x["items"] = {{"type", string_enum({"string", "number"})}};
    // This item schema is built by hand without additionalProperties, so extra keys in a series
    // are not rejected. Only "data" is required, and its values may be numbers or null, which
    // marks gaps.
    json series_item = {
        {"type", "object"},
        {"properties",
         {{"name", property("string")}, {"data", {{"type", "array"}, {"items", {{"type", string_enum({"number", "null"})}}}}}}},
        {"required", string_enum({"data"})}};
    json series = property("array");
    series["items"] = std::move(series_item);
    // Title, kind and series are required. x and the labels may be left out.
    return tool("show_chart",
                "Draw a chart inside the chat. x holds the category or date labels; each series has one value per x "
                "label (null for gaps). Use kind=pie with one series for shares.",
                input_schema({{"title", property("string")},
                              {"kind", std::move(kind)},
                              {"x", std::move(x)},
                              {"series", std::move(series)},
                              {"x_label", property("string")},
                              {"y_label", property("string")},
                              {"unit", property("string")}},
                             {"title", "kind", "series"}));
}

json map_tool() {
    json point_kind = property("string");
    point_kind["enum"] = string_enum({"own", "vessel", "spot", "hotspot", "point"});
    // A point needs lat and lon. The label and the kind from the five-value enum are optional.
    json point_item = {{"type", "object"},
                       {"properties",
                        {{"lat", property("number")},
                         {"lon", property("number")},
                         {"label", property("string")},
                         {"kind", std::move(point_kind)}}},
                       {"required", string_enum({"lat", "lon"})}};
    // The schema checks only that coords are arrays of numbers. Neither the pair length nor the
    // [lon, lat] order is checked.
    json line_item = {
        {"type", "object"},
        {"properties",
         {{"label", property("string")},
          {"coords", {{"type", "array"}, {"items", {{"type", "array"}, {"items", {{"type", "number"}}}}}}}}},
        {"required", string_enum({"coords"})}};
    json points = property("array");
    points["items"] = std::move(point_item);
    json lines = property("array");
    lines["items"] = std::move(line_item);
    // Only the title is required, so a card may have no points and no lines.
    return tool("show_map",
                "Draw a mini map card inside the chat with labelled points (kind: own, vessel, spot, hotspot, point) "
                "and optional lines (coords as [lon, lat]). The user can show it on the main map.",
                input_schema({{"title", property("string")}, {"points", std::move(points)}, {"lines", std::move(lines)}},
                             {"title"}));
}

json show_on_map_tool() {
    // lat and lon are required. The default zoom of 9 is stated only in the description.
    return tool("show_on_map", "Move the map to a point (with a temporary label) for the user to see.",
                input_schema({{"lat", property("number")},
                              {"lon", property("number")},
                              {"zoom", property("number", "Default 9.")},
                              {"label", property("string")}},
                             {"lat", "lon"}));
}

json propose_tool() {
    json preset = property(
        "string",
        "Workspace preset; it replaces the Ocean layers, species and weather on screen. ws-tuna (sea temperature, "
        "chlorophyll edges, eddies, currents; both tuna species), ws-small-pelagic (chlorophyll, temperature lines, "
        "currents; small pelagics), ws-squid (night squid: chlorophyll, thermal fronts; squid), ws-weather (safety: "
        "waves, currents, wind gusts, rain radar), ws-boundaries (fishing closures, sea boundaries, depth contours).");
    preset["enum"] = string_enum({"ws-tuna", "ws-small-pelagic", "ws-squid", "ws-weather", "ws-boundaries"});

    json ocean = text_list(
        R"(Ocean layer ids from the workspace context ("propose_map_view ocean_layers ids"). The whole set to show: it replaces the Ocean layers on screen (with a preset, they are added to the preset's); the ones already on screen keep their settings and depth. To add one layer, list the on-screen ids too.)");
    // At most six Ocean layer ids. The ids themselves are not restricted here, because they come
    // from the workspace context.
    ocean["maxItems"] = 6;

    json species = property(
        "array",
        "Fish species map layers: ca_noi_nho (small pelagics), ca_ngu_dai_duong (bigeye tuna), ca_ngu_vay_vang "
        "(yellowfin tuna), ca_thu (Spanish mackerel), ca_chich (coastal small pelagics), muc (squid), ca_bac_ma "
        "(Indo-Pacific mackerel). Map layer ids, not the species ids of get_fishing_conditions. The whole set to show, "
        "like ocean_layers.");
    // Species map layer ids are restricted to seven values, which differ from the species ids in
    // kSpeciesIds (for example, muc instead of muc_noi and muc_day).
    species["items"] = {{"type", "string"},
                        {"enum", string_enum({"ca_noi_nho", "ca_ngu_dai_duong", "ca_ngu_vay_vang", "ca_thu", "ca_chich",
                                              "muc", "ca_bac_ma"})}};

    json weather = property(
        "array",
        "Weather map layers: wave-heights, swell-heights, wind-speeds, wind-gusts, radar (rain radar), precip (rain), "
        "satellite-geocolor (satellite), tropical-cyclones (storms), lightning-strikes, pressure-msl. The whole set to "
        "show, like ocean_layers.");
    weather["items"] = {{"type", "string"},
                        {"enum", string_enum({"wave-heights", "swell-heights", "wind-speeds", "wind-gusts", "radar",
                                              "precip", "satellite-geocolor", "tropical-cyclones", "lightning-strikes",
                                              "pressure-msl"})}};
    // At most four of the ten weather layers may be proposed at once.
    weather["maxItems"] = 4;

    json center = property("object", "Place to look: the View button flies there.");
    center["properties"] = {{"lat", property("number")},
                            {"lon", property("number")},
                            {"zoom", property("number", "Default 8.")}};
    // A center needs both lat and lon, and additionalProperties false rejects any other key. zoom
    // is optional.
    center["required"] = string_enum({"lat", "lon"});
    center["additionalProperties"] = false;

    // Only title and reason are required. A proposal may name any mix of preset, layers, date and
    // center, or none of them.
    return tool(
        "propose_map_view",
        "Offer the user a map setup to apply with one click: a workspace preset, Ocean layers, fish species layers, "
        "weather layers, a timeline day and/or a place to look. It appears under your answer as a card with Apply, "
        "View and Dismiss buttons. Nothing changes until the user presses Apply, and layers locked by the user's plan "
        "are never switched on. Call it at the end of an answer that recommends layers, a preset, a day or a place to "
        "look, with only what the answer recommends; at most once per answer; not for questions that need no map "
        "change. Use only ids from the workspace context (ocean_layers) or this schema. Never say the setup was "
        "applied or that the map changed: say the user can apply it with the button.",
        input_schema(
            {{"title",
              property("string",
                       R"(Short action in the reply language, e.g. "Bật bộ mẫu Câu cá ngừ + lớp Diệp lục". Max 80 characters.)")},
             {"reason", property("string", "Why, in one or two short sentences in the reply language.")},
             {"preset", std::move(preset)},
             {"ocean_layers", std::move(ocean)},
             {"species", std::move(species)},
             {"weather_layers", std::move(weather)},
             {"date", property("string",
                               "Timeline day YYYY-MM-DD (local): from 3 days ago to 7 days ahead, the days the map's "
                               "timeline shows. Leave it out for any other day.")},
             {"center", std::move(center)}},
            {"title", "reason"}));
}

}  // namespace

// Builds a fresh array on each call. The push order here is the order the tools are sent in.
nlohmann::json assistant_tool_list() {
    nlohmann::json list = nlohmann::json::array();
    list.push_back(vessel_tools_own());
    list.push_back(vessel_tools_nearby());
    list.push_back(fishing_conditions_tool());
    list.push_back(zone_conditions_tool());
    list.push_back(fishing_zones_tool());
    list.push_back(closures_tool());
    list.push_back(guide_tool());
    list.push_back(save_spot_tool());
    list.push_back(update_spot_tool());
    list.push_back(delete_spot_tool());
    list.push_back(list_spots_tool());
    list.push_back(chart_tool());
    list.push_back(map_tool());
    list.push_back(show_on_map_tool());
    list.push_back(propose_tool());
    return list;
}

bool is_catalogued_tool(std::string_view name) {
    // Builds the whole catalogue again on every call and scans it entry by entry.
    for (const nlohmann::json& entry : assistant_tool_list()) {
        const auto found = entry.find("name");
        // Checking is_string first means an entry without a string name is skipped, because
        // get_ref would throw on any other type.
        if (found != entry.end() && found->is_string() && found->get_ref<const std::string&>() == name) return true;
    }
    return false;
}

}  // namespace sondrel
