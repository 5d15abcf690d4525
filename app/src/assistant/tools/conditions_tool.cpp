/*
 * Answers what can be fished at one point. The tool picks the point from the arguments or the own
 * vessel, checks its range and fetches the data server's point summary with the sea conditions
 * included. fishing_conditions_result then copies only chosen members from that answer into a
 * fixed-shape object. The species, measurements and active closures each get their own helper, and
 * a language-specific key is read first with an English fallback where one is coded. The chip
 * summary is the headline in the user's language, or a fixed text when there is none.
 */
#include "assistant/tools/conditions_tool.hpp"

#include <cmath>
#include <initializer_list>

#include "assistant/gateway/json_members.hpp"
#include "assistant/geo/position_text.hpp"
#include "assistant/tools/data_api.hpp"
#include "assistant/tools/data_field_language.hpp"
#include "assistant/tools/data_tool_args.hpp"
#include "assistant/tools/tool_args.hpp"
#include "assistant/tools/tool_numbers.hpp"
#include "assistant/tools/vessel_tools.hpp"
#include "sondrel_auth/localized_text.hpp"

namespace sondrel {
namespace {

// Sent unchanged with every result so the model reads scores as suitability, not catch
// probability.
constexpr const char* kNotes =
    "Negative ocean-depth is metres below sea level. Scores are 0-100 habitat-suitability scores (confidence_pct "
    "and probability_zone are suitability levels, not probabilities of fish), estimated from satellite and "
    "ocean-model data and not yet validated against real catch data. Reference only.";


// The member when it is there and not null.
const nlohmann::json* present(const nlohmann::json* value, const char* key) {
    // A member set to JSON null counts as absent, so "habitat": null behaves like no habitat at
    // all.
    const nlohmann::json* found = member(value, key);
    return found != nullptr && !found->is_null() ? found : nullptr;
}

// Only a boolean true counts; a missing flag, null or the string "true" all read as not matched.
bool matched(const nlohmann::json* value) {
    const nlohmann::json* flag = member(value, "matched");
    return flag != nullptr && flag->is_boolean() && flag->get<bool>();
}

// The object always has exactly the listed keys, each copied with copy_member.
nlohmann::json copies_of(const nlohmann::json* value, std::initializer_list<const char*> keys) {
    nlohmann::json out = nlohmann::json::object();
    for (const char* key : keys) out[key] = copy_member(value, key);
    return out;
}

// For example, "headline_" plus the suffix chosen for the user's language.
std::string keyed(const char* stem, UiLanguage language) { return std::string(stem) + data_field_suffix(language); }

nlohmann::json species_entry(const nlohmann::json& element, UiLanguage language) {
    // A non-object element is replaced by a null pointer before any member is read.
    const nlohmann::json* e = element.is_object() ? &element : nullptr;
    const nlohmann::json* habitat = present(e, "habitat");
    const nlohmann::json* probability = present(e, "probability");

    nlohmann::json name = nullptr;
    const nlohmann::json* own_name = member(e, keyed("name_", language).c_str());
    // The own-language name must be a non-empty string. name_en is then taken as it is, whatever
    // its type, and name_vi is used only when name_en is missing.
    if (own_name != nullptr && own_name->is_string() && !own_name->get_ref<const std::string&>().empty()) {
        name = *own_name;
    } else if (const nlohmann::json* english = member(e, "name_en")) {
        name = *english;
    } else {
        name = copy_member(e, "name_vi");
    }

    // The habitat and probability blocks appear only when their "matched" flag is true. data_date
    // only needs the habitat to be an object, so an unmatched habitat still supplies its date.
    return {
        {"available_in_region", copy_member(e, "available_in_region")},
        {"best_habitat_nearby",
         matched(habitat) ? copies_of(habitat, {"chl_mg_m3", "class", "core", "current_speed_ms", "depth_m",
                                                "distance_km", "salinity_psu", "score", "sst_c"})
                          : nlohmann::json(nullptr)},
        {"can_fish_now", copy_member(e, "can_fish_now")},
        {"confidence_pct", copy_member(e, "confidence_pct")},
        {"data_date",
         habitat != nullptr && habitat->is_object() ? copy_member(habitat, "resolved_date") : nlohmann::json(nullptr)},
        {"name", std::move(name)},
        {"nearest_hotspot", copy_member(e, "nearest_hotspot")},
        {"probability_zone", matched(probability)
                                 ? copies_of(probability, {"distance_km", "label", "level", "score_mean"})
                                 : nlohmann::json(nullptr)},
        {"protected_by_active_closure", copy_member(e, "protected_by_active_closure")},
        {"species_id", copy_member(e, "species_id")},
        {"verdict", copy_member(e, "verdict")},
    };
}

// The own-language name is used when the member exists at all, even if it is not a string. Exempt
// gears are always the English text, and window_end is passed on as "until".
nlohmann::json closure_entry(const nlohmann::json& element, UiLanguage language) {
    const nlohmann::json* c = element.is_object() ? &element : nullptr;
    const nlohmann::json* own_name = member(c, keyed("name_", language).c_str());
    return {
        {"exempt_gears", copy_member(c, "exempt_gears_en")},
        {"id", copy_member(c, "id")},
        {"legal_source_url", copy_member(c, "legal_source_url")},
        {"name", own_name != nullptr ? *own_name : copy_member(c, "name_en")},
        {"precision", copy_member(c, "precision")},
        {"protected_species_ids", copy_member(c, "protected_species_ids")},
        {"until", copy_member(c, "window_end")},
    };
}

}  // namespace

nlohmann::json fishing_conditions_result(const nlohmann::json& answer, const std::optional<std::string>& date,
                                         UiLanguage language, double lat, double lon) {
    const nlohmann::json* summary = member(&answer, "summary");

    nlohmann::json species = nlohmann::json::array();
    // Species keep the server's order and count; a missing or non-array list gives an empty array.
    if (const nlohmann::json* list = member(&answer, "species"); list != nullptr && list->is_array()) {
        for (const auto& element : *list) species.push_back(species_entry(element, language));
    }
    nlohmann::json environment = nlohmann::json::array();
    const nlohmann::json* items = member(member(&answer, "environment"), "items");
    if (items != nullptr && items->is_array()) {
        for (const auto& item : *items) {
            const nlohmann::json* success = member(&item, "success");
            // Measurements that failed, or that have a null or missing value, are dropped:
            // {"success": true, "value": null} is left out.
            if (success == nullptr || !success->is_boolean() || !success->get<bool>()) continue;
            if (present(&item, "value") == nullptr) continue;
            environment.push_back({{"date", copy_member(&item, "detected_date")},
                                   {"layer", copy_member(&item, "layer_id")},
                                   {"unit", copy_member(&item, "unit")},
                                   {"value", copy_member(&item, "value")}});
        }
    }
    nlohmann::json closures = nlohmann::json::array();
    // Only closures under "closures"."active" are reported.
    const nlohmann::json* active = member(member(&answer, "closures"), "active");
    if (active != nullptr && active->is_array()) {
        for (const auto& element : *active) closures.push_back(closure_entry(element, language));
    }

    nlohmann::json headline = nullptr;
    // The headline falls back to English when the user's language has no member. The closure
    // warning below has no such fallback.
    if (const nlohmann::json* own = member(summary, keyed("headline_", language).c_str())) {
        headline = *own;
    } else {
        headline = copy_member(summary, "headline_en");
    }

    return {
        {"active_closures", std::move(closures)},
        {"closure_warning", copy_member(summary, keyed("closure_warning_", language).c_str())},
        {"environment", std::move(environment)},
        {"headline", std::move(headline)},
        {"notes", kNotes},
        {"point", {{"lat", number_or_null(lat)}, {"lon", number_or_null(lon)}, {"position_dm", format_position_dm(lat, lon)}}},
        {"recommended_species_ids", copy_member(summary, "recommended_species_ids")},
        {"requested_date", text_or_null(date)},
        {"species", std::move(species)},
    };
}

ToolResult fishing_conditions_tool(const AisStore& ais, const DataApiContext& data, const nlohmann::json& arguments,
                                   const std::optional<std::string>& map_date) {
    const UiLanguage language = data.language;
    double lat = 0.0;
    double lon = 0.0;
    const std::optional<double> lat_arg = tool_number_arg(arguments, "lat");
    const std::optional<double> lon_arg = tool_number_arg(arguments, "lon");
    const nlohmann::json* use_own = member(&arguments, "use_own_position");
    // use_own_position true overrides any coordinates. A lone lat or lon, or a non-number, also
    // falls back to the own vessel.
    const bool own_requested = use_own != nullptr && use_own->is_boolean() && use_own->get<bool>();
    if (!own_requested && lat_arg && lon_arg) {
        lat = *lat_arg;
        lon = *lon_arg;
    } else {
        auto own = own_vessel_tool(ais, language);
        // Without an own vessel position the tool fails with the error from own_vessel_tool.
        if (!own) return std::move(own).take_error();
        lat = own->lat;
        lon = own->lon;
    }
    // The range check runs after the point is chosen, so it covers the own vessel too: lat 91 or
    // lon -181 is rejected before any request.
    if (std::fabs(lat) > 90.0 || std::fabs(lon) > 180.0) {
        return Error{localized(language, "Tọa độ không hợp lệ", "Invalid coordinates", "พิกัดไม่ถูกต้อง")};
    }
    const std::optional<std::string> date = tool_date_arg(arguments, map_date);
    const std::vector<std::string> species_ids = tool_species_ids_arg(arguments);
    // The environment is always requested here, and no nearby-distance limit is sent.
    auto answer = fetch_point_summary(data, lat, lon, species_ids, date, true, std::nullopt);
    if (!answer) return std::move(answer).take_error();

    std::string summary;
    const nlohmann::json* headline = member(member(&*answer, "summary"), keyed("headline_", language).c_str());
    // The chip uses the own-language headline only when it is a string. Unlike the result's
    // headline, it falls back to a fixed localized text, not to English.
    if (headline != nullptr && headline->is_string()) {
        summary = headline->get<std::string>();
    } else {
        summary = localized(language, "Đã tra cứu điều kiện tại điểm", "Checked conditions at the point",
                            "ตรวจสภาพ ณ จุดนี้แล้ว");
    }
    return ToolOutput{std::move(summary), fishing_conditions_result(*answer, date, language, lat, lon)};
}

}  // namespace sondrel
