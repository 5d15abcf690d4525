/*
 * Implements the fishing-ground tools over the spot store: save, update, delete and list. Argument
 * readers turn the model's JSON into a SpotInput, leaving a value absent rather than guessing it,
 * and leave the final validation to the store. Each write that succeeds calls the changed notice
 * afterwards. spot_summary renders one spot for the model, adding bearing and distance when it is
 * given a reference point. The list tool uses it after filtering by a lower-cased query and
 * sorting by distance from the given point or the own vessel's latest position.
 */
#include "assistant/tools/spot_tools.hpp"

#include <algorithm>
#include <cmath>
#include <compare>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "assistant/gateway/json_members.hpp"
#include "assistant/geo/compass_point.hpp"
#include "assistant/geo/great_circle.hpp"
#include "assistant/geo/position_text.hpp"
#include "assistant/tools/summary_text.hpp"
#include "assistant/tools/tool_args.hpp"
#include "assistant/tools/tool_numbers.hpp"
#include "assistant/tools/vessel_tools.hpp"
#include "store/ais_queries.hpp"
#include "text/unicode_text.hpp"
#include "unicode_case/lower_case.hpp"

namespace sondrel {
namespace {

// The list limit defaults to 20 and is capped at 100. Ratings are range-checked only up to 255
// here, since they must fit the uint8_t passed to the store.
constexpr std::int64_t kDefaultListLimit = 20;
constexpr std::int64_t kMaxListLimit = 100;
constexpr std::int64_t kMaxRatingValue = 255;

// A JSON integer that fits a signed 64-bit value. nlohmann keeps integers of
// 2^63 and above as unsigned; those are absent here, never wrapped.
std::optional<std::int64_t> int64_arg(const nlohmann::json& arguments, const char* key) {
    if (!arguments.is_object()) return std::nullopt;
    const auto found = arguments.find(key);
    if (found == arguments.end()) return std::nullopt;
    // A float such as 3.0 is neither integer kind, so it reads as absent, like a string "3".
    if (found->is_number_unsigned()) {
        const auto value = found->get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(value);
    }
    if (found->is_number_integer()) return found->get<std::int64_t>();
    return std::nullopt;
}

bool flag_set(const nlohmann::json& arguments, const char* key) {
    if (!arguments.is_object()) return false;
    const auto found = arguments.find(key);
    // Only a JSON boolean true counts; the string "true" or the number 1 leaves the flag unset.
    return found != arguments.end() && found->is_boolean() && found->get<bool>();
}

// The string elements of a JSON array, in order; absent for anything else.
std::optional<std::vector<std::string>> species_arg(const nlohmann::json& arguments) {
    if (!arguments.is_object()) return std::nullopt;
    const auto found = arguments.find("species");
    // An empty array gives an empty list rather than absent, so it differs from leaving "species"
    // out; non-string items are skipped.
    if (found == arguments.end() || !found->is_array()) return std::nullopt;
    std::vector<std::string> names;
    for (const auto& item : *found) {
        if (item.is_string()) names.push_back(item.get<std::string>());
    }
    return names;
}

std::optional<double> depth_arg(const nlohmann::json& arguments) {
    const std::optional<double> depth = tool_number_arg(arguments, "depth_m");
    if (!depth) return std::nullopt;
    // The sign is dropped, so a depth of -25 and one of 25 are both stored as 25.
    return std::fabs(*depth);
}

// 0..255 goes to the store, which refuses anything outside 1..5 with its own
// message; a negative or larger integer fails here.
Result<std::optional<std::uint8_t>> rating_arg(const nlohmann::json& arguments) {
    const std::optional<std::int64_t> rating = int64_arg(arguments, "rating");
    if (!rating) return std::optional<std::uint8_t>{};
    // -1 and 300 fail here, while 0 and 6 pass on and are refused by the store.
    if (*rating < 0 || *rating > kMaxRatingValue) return Error{"rating must be 1-5"};
    return std::optional<std::uint8_t>{static_cast<std::uint8_t>(*rating)};
}

// What describes a spot besides its place: name and note as sent, species,
// depth and rating. Only the rating can fail.
Status read_described_fields(const nlohmann::json& arguments, SpotInput& input) {
    // As the model sent them, untrimmed: the store trims.
    input.name = string_member(arguments, "name");
    input.note = string_member(arguments, "note");
    input.species = species_arg(arguments);
    input.depth_m = depth_arg(arguments);
    auto rating = rating_arg(arguments);
    if (!rating) return std::move(rating).take_error();
    input.rating = *rating;
    return {};
}

Result<std::int64_t> spot_id_arg(const nlohmann::json& arguments) {
    const std::optional<std::int64_t> id = int64_arg(arguments, "id");
    // A non-integer id, such as the string "7" or 7.5, reads as missing.
    if (!id) return Error{"missing fishing ground id"};
    return *id;
}

std::int64_t limit_arg(const nlohmann::json& arguments) {
    if (!arguments.is_object()) return kDefaultListLimit;
    const auto found = arguments.find("limit");
    if (found == arguments.end()) return kDefaultListLimit;
    // Unsigned values are only capped, so 500 gives 100.
    if (found->is_number_unsigned()) {
        return static_cast<std::int64_t>(std::min<std::uint64_t>(found->get<std::uint64_t>(), kMaxListLimit));
    }
    if (found->is_number_integer()) {
        const auto value = found->get<std::int64_t>();
        // A negative limit falls back to the default, while 0 is raised to 1: -5 lists 20 spots, 0
        // lists one.
        if (value < 0) return kDefaultListLimit;
        return std::clamp<std::int64_t>(value, 1, kMaxListLimit);
    }
    return kDefaultListLimit;
}

std::optional<LonLat> point_arg(const nlohmann::json& arguments) {
    const std::optional<double> lat = tool_number_arg(arguments, "lat");
    const std::optional<double> lon = tool_number_arg(arguments, "lon");
    if (!lat || !lon) return std::nullopt;
    // LonLat takes longitude first, opposite to the argument order.
    return LonLat{*lon, *lat};
}

// query arrives lower-cased from the caller, and each field is lower-cased here, so a match is a
// case-insensitive substring of the name, the note or any species name.
bool spot_matches(const FishingSpot& spot, const std::string& query) {
    if (lower_case_unicode(spot.name).find(query) != std::string::npos) return true;
    if (spot.note && lower_case_unicode(*spot.note).find(query) != std::string::npos) return true;
    return std::any_of(spot.species.begin(), spot.species.end(), [&](const std::string& name) {
        return lower_case_unicode(name).find(query) != std::string::npos;
    });
}

std::string quoted_name_summary(UiLanguage language, const FiveLanguageText& formats, const std::string& name,
                                const std::string& position = {}) {
    // The formats for update and delete have only one placeholder, so the empty default position
    // is never shown there.
    return fill_placeholders(pick_language(language, formats), {name, position});
}

}  // namespace

nlohmann::json spot_summary(const FishingSpot& spot, std::optional<LonLat> reference, UiLanguage language) {
    nlohmann::json value = {
        {"depth_m", number_or_null(spot.depth_m)},
        {"id", spot.id},
        {"lat", number_or_null(spot.lat)},
        {"lon", number_or_null(spot.lon)},
        {"name", spot.name},
        {"note", text_or_null(spot.note)},
        {"position_dm", format_position_dm(spot.lat, spot.lon)},
        {"rating", spot.rating ? nlohmann::json(*spot.rating) : nlohmann::json(nullptr)},
        {"saved_at", spot.created_at},
        {"source", spot.source},
        {"species", spot.species},
    };
    if (reference) {
        // Bearing and distance run from the reference to the spot, rounded to whole degrees and to
        // tenths of a nautical mile, so 12.36 nm is listed as 12.4.
        const double bearing = initial_bearing_deg(reference->lat, reference->lon, spot.lat, spot.lon);
        const double distance = haversine_nm(reference->lat, reference->lon, spot.lat, spot.lon);
        value["bearing_deg"] = number_or_null(round_half_away(bearing, 0));
        value["bearing_name"] = bearing_name(language, bearing);
        value["distance_nm"] = number_or_null(round_half_away(distance, 1));
    }
    return value;
}

ToolResult save_fishing_spot_tool(const SpotStore& spots, const AisStore& ais, UiLanguage language,
                                  const nlohmann::json& arguments, const SpotsChangedNotice& changed) {
    const std::optional<double> lat = tool_number_arg(arguments, "lat");
    const std::optional<double> lon = tool_number_arg(arguments, "lon");
    SpotInput input;
    // The own position is used when it is asked for or when neither coordinate is given. Only one
    // coordinate, such as lat alone, fails with an error.
    if (flag_set(arguments, "use_own_position") || (!lat && !lon)) {
        auto own = own_vessel_tool(ais, language);
        if (!own) return std::move(own).take_error();
        input.lat = own->lat;
        input.lon = own->lon;
        input.source = "own_vessel";
    } else if (lat && lon) {
        input.lat = *lat;
        input.lon = *lon;
        input.source = "ai";
    } else {
        return Error{"both lat and lon are required"};
    }
    // The described fields are read after the place, so a bad rating fails only after any
    // own-vessel lookup has run.
    if (auto read = read_described_fields(arguments, input); !read) return std::move(read).take_error();

    auto saved = create_spot(spots, input);
    if (!saved) return std::move(saved).take_error();
    // The notice fires only after the store accepted the write, never for a failed one.
    if (changed) changed();
    static constexpr FiveLanguageText kSaved{"Đã lưu \"{}\" tại {}", "Saved \"{}\" at {}",
                                             "บันทึก \"{}\" ที่ {} แล้ว", "已保存「{}」，位置 {}",
                                             "已儲存「{}」，位置 {}"};
    std::string summary = quoted_name_summary(language, kSaved, saved->name, format_position_dm(saved->lat, saved->lon));
    return ToolOutput{std::move(summary), spot_summary(*saved, std::nullopt, language)};
}

ToolResult update_fishing_spot_tool(const SpotStore& spots, UiLanguage language, const nlohmann::json& arguments,
                                    const SpotsChangedNotice& changed) {
    auto id = spot_id_arg(arguments);
    if (!id) return std::move(id).take_error();
    SpotInput input;
    // Each coordinate is passed through as given or absent; the store decides what a partial move
    // means.
    input.lat = tool_number_arg(arguments, "lat");
    input.lon = tool_number_arg(arguments, "lon");
    if (auto read = read_described_fields(arguments, input); !read) return std::move(read).take_error();

    auto updated = update_spot(spots, *id, input);
    if (!updated) return std::move(updated).take_error();
    if (changed) changed();
    static constexpr FiveLanguageText kUpdated{"Đã cập nhật \"{}\"", "Updated \"{}\"", "อัปเดต \"{}\" แล้ว",
                                               "已更新「{}」", "已更新「{}」"};
    std::string summary = quoted_name_summary(language, kUpdated, updated->name);
    return ToolOutput{std::move(summary), spot_summary(*updated, std::nullopt, language)};
}

ToolResult delete_fishing_spot_tool(const SpotStore& spots, UiLanguage language, const nlohmann::json& arguments,
                                    const SpotsChangedNotice& changed) {
    auto id = spot_id_arg(arguments);
    if (!id) return std::move(id).take_error();
    std::string name;
    {
        // The name is read in its own block, so the guard is released before delete_spot is
        // called.
        auto guard = lock_spot_store(spots);
        if (!guard) return std::move(guard).take_error();
        auto spot = get_spot(guard->db(), *id);
        if (!spot) return std::move(spot).take_error();
        // A missing spot is an error naming its id, so no delete runs and no notice is sent.
        if (!*spot) return Error{"no fishing ground #" + std::to_string(*id)};
        name = (*spot)->name;
    }
    // Deleted by someone else in between: the spot is gone all the same.
    auto deleted = delete_spot(spots, *id);
    if (!deleted) return std::move(deleted).take_error();
    if (changed) changed();
    static constexpr FiveLanguageText kDeleted{"Đã xóa \"{}\"", "Deleted \"{}\"", "ลบ \"{}\" แล้ว", "已删除「{}」",
                                               "已刪除「{}」"};
    std::string summary = quoted_name_summary(language, kDeleted, name);
    return ToolOutput{std::move(summary), nlohmann::json{{"deleted", *id}, {"name", name}}};
}

ToolResult list_fishing_spots_tool(const SpotStore& spots, const AisStore& ais, UiLanguage language,
                                   const nlohmann::json& arguments) {
    const std::int64_t limit = limit_arg(arguments);
    std::optional<std::string> query;
    if (const auto text = string_member(arguments, "query")) {
        // The query is trimmed and lower-cased; a blank query means no filter.
        std::string lowered = lower_case_unicode(trim_white_space(*text));
        if (!lowered.empty()) query = std::move(lowered);
    }

    std::optional<LonLat> reference = point_arg(arguments);
    // With no given point, the latest own position is used. If there is none, the list keeps the
    // store's order, has no bearing fields, and origin stays null.
    if (!reference) {
        auto own = latest_own_position(ais);
        if (!own) return std::move(own).take_error();
        if (*own) reference = LonLat{(*own)->lon, (*own)->lat};
    }

    auto all = list_spots(spots);
    if (!all) return std::move(all).take_error();
    std::vector<FishingSpot> kept;
    if (query) {
        for (FishingSpot& spot : *all) {
            if (spot_matches(spot, *query)) kept.push_back(std::move(spot));
        }
    } else {
        kept = std::move(*all);
    }
    // total counts the matches before the limit, so it can exceed the number of spots listed.
    const std::size_t total = kept.size();

    if (reference) {
        std::vector<std::pair<double, std::size_t>> order;
        order.reserve(kept.size());
        for (std::size_t i = 0; i < kept.size(); ++i) {
            order.emplace_back(haversine_nm(reference->lat, reference->lon, kept[i].lat, kept[i].lon), i);
        }
        std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
            // strong_order gives doubles a total order, NaN included, and the stable sort keeps
            // the store's order among equal distances.
            return std::strong_order(a.first, b.first) < 0;
        });
        std::vector<FishingSpot> sorted;
        sorted.reserve(kept.size());
        for (const auto& [distance, index] : order) sorted.push_back(std::move(kept[index]));
        kept = std::move(sorted);
    }
    // The cut comes after sorting, so the nearest spots are the ones kept.
    if (kept.size() > static_cast<std::size_t>(limit)) kept.resize(static_cast<std::size_t>(limit));

    nlohmann::json listed = nlohmann::json::array();
    for (const FishingSpot& spot : kept) listed.push_back(spot_summary(spot, reference, language));
    nlohmann::json origin = nullptr;
    if (reference) origin = {{"lat", number_or_null(reference->lat)}, {"lon", number_or_null(reference->lon)}};
    nlohmann::json result = {{"origin", std::move(origin)}, {"spots", std::move(listed)}, {"total", total}};

    static constexpr FiveLanguageText kCount{"{} ngư trường", "{} fishing grounds", "แหล่งประมง {} แห่ง", "{} 个渔场",
                                             "{} 個漁場"};
    // The chip shows total, the match count, not the number returned after the limit.
    return ToolOutput{fill_placeholders(pick_language(language, kCount), {std::to_string(total)}), std::move(result)};
}

}  // namespace sondrel
