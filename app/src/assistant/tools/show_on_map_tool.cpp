/*
 * Moves the page's map to a point and tells the model whether that point lies in the account's sea
 * region. The fly_to action is sent first; then sea_region_contains chooses between a "moved"
 * result and one that carries kOutsideNote with shown false.
 */
#include "assistant/tools/show_on_map_tool.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "assistant/geo/position_text.hpp"
#include "assistant/tools/tool_args.hpp"
#include "sondrel_auth/localized_text.hpp"
#include "text/unicode_text.hpp"

namespace sondrel {
namespace {

constexpr std::size_t kPlaceLabelChars = 60;
constexpr double kDefaultZoom = 9.0;
constexpr double kMinZoom = 2.0;
constexpr double kMaxZoom = 16.0;

constexpr const char* kOutsideNote =
    "This point is outside the account's sea region, where there is no data: the map stopped at the nearest edge "
    "of the region, without a pin. Do not say the map shows the point; tell the user it is outside their sea "
    "region.";

// An absent or non-string label gives an empty label rather than an error; a string label is cut
// to 60 characters but not trimmed.
std::string untrimmed_label(const nlohmann::json& arguments) {
    if (!arguments.is_object()) return "";
    const auto found = arguments.find("label");
    if (found == arguments.end() || !found->is_string()) return "";
    return std::string(cut_chars(found->get_ref<const std::string&>(), kPlaceLabelChars));
}

}  // namespace

bool sea_region_contains(const MapContext& map, double lat, double lon) {
    if (!map.workspace || !map.workspace->area) return true;
    // any_valid records whether any box passed is_valid_bbox. If none did, the region counts as
    // missing and every point passes. Edges count as inside: with one valid box spanning west 100
    // to east 110, lon 110 is contained.
    bool any_valid = false;
    for (const BoundingBox& box : map.workspace->area->boxes) {
        if (!is_valid_bbox(box)) continue;
        any_valid = true;
        if (box.west <= lon && lon <= box.east && box.south <= lat && lat <= box.north) return true;
    }
    return !any_valid;
}

ToolResult show_on_map_tool(const nlohmann::json& arguments, UiLanguage language, const MapContext& map,
                            const SendMapAction& send_map_action) {
    const std::optional<double> lat = tool_number_arg(arguments, "lat");
    if (!lat) return Error{"missing lat"};
    const std::optional<double> lon = tool_number_arg(arguments, "lon");
    if (!lon) return Error{"missing lon"};
    // Range is checked before any action is sent, so off-globe coordinates never reach the page.
    if (std::fabs(*lat) > 90.0 || std::fabs(*lon) > 180.0) {
        return Error{localized(language, "Tọa độ không hợp lệ", "Invalid coordinates", "พิกัดไม่ถูกต้อง")};
    }
    const double zoom = std::clamp(tool_number_arg(arguments, "zoom").value_or(kDefaultZoom), kMinZoom, kMaxZoom);
    // Without a sender no action goes out, but the result is still built as if it had.
    if (send_map_action) {
        send_map_action(
            {{"label", untrimmed_label(arguments)}, {"lat", *lat}, {"lon", *lon}, {"type", "fly_to"}, {"zoom", zoom}});
    }

    const std::string position = format_position_dm(*lat, *lon);
    if (sea_region_contains(map, *lat, *lon)) {
        return ToolOutput{localized(language, "Đã đưa bản đồ tới", "Map moved to", "เลื่อนแผนที่ไปที่") + " " + position,
                          {{"shown", true}}};
    }
    std::string summary =
        position + " " +
        localized(language, "nằm ngoài vùng biển của tài khoản; bản đồ dừng ở mép vùng biển",
                  "is outside your account's sea area; the map stopped at its edge",
                  "อยู่นอกพื้นที่ทะเลของบัญชีคุณ แผนที่หยุดที่ขอบพื้นที่");
    return ToolOutput{std::move(summary), {{"note", kOutsideNote}, {"outside_account_area", true}, {"shown", false}}};
}

}  // namespace sondrel
