/*
 * Lists the legal fishing closures on a day and reshapes them for the model. The tool reads the
 * status filter and the date from the arguments and, when asked, the map's bounds. It sends one
 * closures request and turns at most kMaxListedClosures features into compact objects, each with a
 * rounded box taken from its geometry. It then adds the server's disclaimer in the user's language
 * and a chip summary with the count. localized_field, closure_summary, geometry_bbox and
 * feature_bbox are free functions outside the anonymous namespace, so other code can call them.
 */
#include "assistant/tools/closures_tool.hpp"

#include <algorithm>
#include <limits>

#include "assistant/gateway/json_members.hpp"
#include "assistant/tools/data_field_language.hpp"
#include "assistant/tools/data_tool_args.hpp"
#include "assistant/tools/summary_text.hpp"
#include "assistant/tools/tool_numbers.hpp"
#include "assistant/tools/truncate_ellipsis.hpp"
#include "sondrel_auth/localized_text.hpp"

namespace sondrel {
namespace {

// Only the three exact strings pass; a missing, non-string or unknown value falls back to both
// active and upcoming. Each return is a string literal, so the view stays valid after `arguments`
// is gone.
std::string_view status_arg(const nlohmann::json& arguments) {
    if (const nlohmann::json* status = member(arguments, "status"); status != nullptr && status->is_string()) {
        const auto& text = status->get_ref<const std::string&>();
        if (text == "active") return "active";
        if (text == "upcoming") return "upcoming";
        if (text == "all") return "all";
    }
    return "active,upcoming";
}

}  // namespace

// If the language member exists but is not a string, the English member is not tried and the
// result is none. When the suffix is already "en", both lookups read the same key.
std::optional<std::string> localized_field(const nlohmann::json& properties, std::string_view key,
                                           UiLanguage language, std::size_t limit) {
    if (!properties.is_object()) return std::nullopt;
    const nlohmann::json* value = member(properties, std::string(key) + "_" + data_field_suffix(language));
    if (value == nullptr) value = member(properties, std::string(key) + "_en");
    if (value == nullptr || !value->is_string()) return std::nullopt;
    return truncate_ellipsis(value->get_ref<const std::string&>(), limit);
}

// The season needs both bounds as strings. For example, "04-01" and "06-30" give "04-01 → 06-30
// (MM-DD)"; otherwise it stays null. Each text field has its own cut: name 200, target species
// 300, banned gears 400, exempt gears 700.
nlohmann::json closure_summary(const nlohmann::json& p, UiLanguage language) {
    const nlohmann::json* start = member(p, "start_month_day");
    const nlohmann::json* end = member(p, "end_month_day");
    nlohmann::json season = nullptr;
    if (start != nullptr && end != nullptr && start->is_string() && end->is_string()) {
        season = start->get<std::string>() + " → " + end->get<std::string>() + " (MM-DD)";
    }
    return {
        {"area_km2", copy_member(p, "area_km2")},
        {"banned_gears", text_or_null(localized_field(p, "banned_gears", language, 400))},
        {"confidence", copy_member(p, "confidence")},
        {"country", copy_member(p, "country")},
        {"days_remaining", copy_member(p, "days_remaining")},
        {"days_until_start", copy_member(p, "days_until_start")},
        {"exempt_gears", text_or_null(localized_field(p, "exempt_gears", language, 700))},
        {"id", copy_member(p, "id")},
        {"kind", copy_member(p, "kind")},
        {"last_verified", copy_member(p, "last_verified")},
        {"legal_source_url", copy_member(p, "legal_source_url")},
        {"name", text_or_null(localized_field(p, "name", language, 200))},
        {"precision", copy_member(p, "precision")},
        {"protected_species_ids", copy_member(p, "protected_species_ids")},
        {"provinces", copy_member(p, "provinces")},
        {"recurrence", copy_member(p, "recurrence")},
        {"sea", copy_member(p, "sea")},
        {"season", std::move(season)},
        {"status", copy_member(p, "status")},
        {"target_species", text_or_null(localized_field(p, "target_species", language, 300))},
        {"window_end", copy_member(p, "window_end")},
        {"window_start", copy_member(p, "window_start")},
    };
}

// An array whose first two elements are numbers counts as one [x, y] position, and any third
// element such as altitude is ignored. Any other array is walked element by element. Non-arrays
// and empty arrays add nothing to the box.
void geometry_bbox(const nlohmann::json& value, std::array<double, 4>& box) {
    // The strict reader of server answers bounds nesting, and so this recursion.
    if (!value.is_array() || value.empty()) return;
    if (value[0].is_number() && value.size() >= 2 && value[1].is_number()) {
        const double x = value[0].get<double>();
        const double y = value[1].get<double>();
        box[0] = std::min(box[0], x);
        box[1] = std::min(box[1], y);
        box[2] = std::max(box[2], x);
        box[3] = std::max(box[3], y);
        return;
    }
    for (const auto& element : value) geometry_bbox(element, box);
}

nlohmann::json feature_bbox(const nlohmann::json& feature) {
    constexpr double kLargest = std::numeric_limits<double>::max();
    // The box starts inverted, so the first position found sets both its minimum and its maximum.
    std::array<double, 4> box = {kLargest, kLargest, -kLargest, -kLargest};
    if (const nlohmann::json* geometry = member(feature, "geometry"); geometry != nullptr) {
        if (const nlohmann::json* coordinates = member(*geometry, "coordinates")) geometry_bbox(*coordinates, box);
    }
    // If no position was found, west is still the largest double and exceeds east, so the feature
    // gets null instead of a meaningless box.
    if (!(box[0] <= box[2])) return nullptr;
    // Rounding is half away from zero at 3 decimals, so 106.12350 becomes 106.124.
    return {round_half_away(box[0], 3), round_half_away(box[1], 3), round_half_away(box[2], 3),
            round_half_away(box[3], 3)};
}

DataAnswer fetch_closures(const DataApiContext& context, const std::optional<std::array<double, 4>>& box,
                          std::string_view status, const std::optional<std::string>& date) {
    QueryPairs query;
    query.emplace_back("status", std::string(status));
    if (box) {
        // The four corners are joined by commas with four decimals, e.g.
        // "105.5000,8.2500,109.0000,12.0000". form_urlencode later sends each comma as %2C.
        query.emplace_back("bbox", fixed_decimals((*box)[0], 4) + "," + fixed_decimals((*box)[1], 4) + "," +
                                       fixed_decimals((*box)[2], 4) + "," + fixed_decimals((*box)[3], 4));
    }
    if (date) query.emplace_back("date", *date);
    // The layer-stats limit is passed as the time limit of this request.
    return fetch_data_api(context, "GET", "/api/sondrel/closures", query, std::nullopt, kLayerStatsLimit);
}

ToolResult fishing_closures_tool(const DataApiContext& data, const nlohmann::json& arguments,
                                 const std::optional<std::string>& map_date,
                                 const std::optional<std::array<double, 4>>& map_bounds) {
    const UiLanguage language = data.language;
    const std::optional<std::string> date = tool_date_arg(arguments, map_date);
    const std::string_view status = status_arg(arguments);
    std::optional<std::array<double, 4>> box;
    // Only a literal true narrows the search. map_bounds can itself be empty, in which case no
    // bbox is sent and the result reports in_view false.
    if (const nlohmann::json* in_view = member(arguments, "in_view");
        in_view != nullptr && in_view->is_boolean() && in_view->get<bool>()) {
        box = map_bounds;
    }

    DataAnswer answer = fetch_closures(data, box, status, date);
    // Failures carry the localized message built by fetch_data_api. A 404 (no_data) is turned into
    // an explanation that points the model to the point lookup.
    if (answer.kind == DataAnswer::Kind::failed) return Error{std::move(answer.message)};
    if (answer.kind == DataAnswer::Kind::no_data) {
        return Error{localized(language,
                               "Máy chủ dữ liệu Sondrel này chưa có danh sách vùng cấm khai thác. Tra cứu tại một "
                               "điểm (get_fishing_conditions) vẫn báo vùng cấm.",
                               "This Sondrel data server has no closure list yet. A point lookup "
                               "(get_fishing_conditions) still reports closures.",
                               "เซิร์ฟเวอร์ข้อมูล Sondrel นี้ยังไม่มีรายการเขตห้ามทำประมง การตรวจที่จุด "
                               "(get_fishing_conditions) ยังแจ้งเขตห้ามได้")};
    }
    // A list without features is an answer nobody can read, not "no closures":
    // reporting 0 would tell the skipper that nothing is banned.
    const nlohmann::json* features = member(answer.value, "features");
    if (features == nullptr || !features->is_array()) return Error{"unreadable Sondrel data"};

    nlohmann::json closures = nlohmann::json::array();
    // The list is capped at 60 and "count" reports the listed number, not the server's total: 75
    // features give 60 closures and a count of 60.
    const std::size_t listed = std::min(features->size(), kMaxListedClosures);
    for (std::size_t i = 0; i < listed; ++i) {
        const nlohmann::json& feature = (*features)[i];
        const nlohmann::json* properties = member(feature, "properties");
        // A feature without properties still yields an entry, built from a null value, and still
        // gets its bbox.
        nlohmann::json closure = closure_summary(properties ? *properties : nlohmann::json(nullptr), language);
        closure["bbox"] = feature_bbox(feature);
        closures.push_back(std::move(closure));
    }

    nlohmann::json disclaimer = nullptr;
    // The disclaimer in the user's language wins, otherwise the "en" one is used; when the answer
    // has no disclaimer it stays null.
    if (const nlohmann::json* texts = member(answer.value, "disclaimer")) {
        if (const nlohmann::json* own = member(*texts, data_field_suffix(language))) {
            disclaimer = *own;
        } else {
            disclaimer = copy_member(*texts, "en");
        }
    }
    const std::size_t count = closures.size();
    nlohmann::json result = {
        {"closures", std::move(closures)},
        {"count", count},
        {"date", copy_member(answer.value, "date")},
        {"disclaimer", std::move(disclaimer)},
        {"in_view", box.has_value()},
        {"status", std::string(status)},
    };
    // For example, 3 closures give "3 fishing closures" in English; the count replaces the single
    // placeholder.
    static constexpr FiveLanguageText kSummary{"{} vùng cấm khai thác", "{} fishing closures",
                                               "เขตห้ามทำประมง {} เขต", "{} 处禁渔区", "{} 處禁漁區"};
    return ToolOutput{fill_placeholders(pick_language(language, kSummary), {std::to_string(count)}), std::move(result)};
}

}  // namespace sondrel
