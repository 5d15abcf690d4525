/*
 * Answers the own-vessel and nearby-vessel tools from the AIS store. own_vessel_tool turns the
 * store's "no own position" answer into localized advice, and own_vessel_position_tool adds the
 * position's age and whether it is stale. nearby_vessels_tool clamps its arguments and picks a
 * centre from lat/lon or the own vessel. It then asks the store for targets newer than an RFC 3339
 * cutoff, filters them by great-circle distance, sorts them nearest first and caps the list.
 * Results go to the model with English keys; the summary goes to the chip in the interface
 * language.
 */
#include "assistant/tools/vessel_tools.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <compare>
#include <cstdio>
#include <string>
#include <vector>

#include "assistant/geo/compass_point.hpp"
#include "assistant/geo/great_circle.hpp"
#include "assistant/geo/position_text.hpp"
#include "assistant/tools/summary_text.hpp"
#include "assistant/tools/tool_args.hpp"
#include "assistant/tools/tool_numbers.hpp"
#include "json/number_text.hpp"
#include "sondrel_auth/localized_text.hpp"
#include "time/store_time.hpp"

namespace sondrel {
namespace {

// Arguments outside these ranges are clamped, not refused: a radius of 0 becomes 0.5 nm and 500
// becomes 200 nm.
constexpr double kDefaultRadiusNm = 20.0;
constexpr double kMinRadiusNm = 0.5;
constexpr double kMaxRadiusNm = 200.0;
constexpr double kDefaultMaxAgeMinutes = 120.0;
constexpr double kMinMaxAgeMinutes = 1.0;
// 10080 minutes is one week; a max age of 0 becomes 1 minute.
constexpr double kMaxMaxAgeMinutes = 10080.0;
// At most this many targets are read from the store. The radius filter works only on the targets
// returned.
constexpr std::uint64_t kLiveTargetLimit = 2000;
constexpr std::size_t kMaxNearbyVessels = 30;
// Used only by own_vessel_position_tool: an age above 30 minutes marks the own position stale.
constexpr double kStaleAfterMinutes = 30.0;

}  // namespace

// Fraction examples: 5 ms after a whole second gives ".005", 1,500,000 ns gives ".001500", and
// 1500 ns gives ".000001500". A whole second gets no fraction.
std::string rfc3339_zero_offset_text(UtcTime time) {
    using namespace std::chrono;
    // floor, not truncation, so a time before the epoch still splits into a day and a non-negative
    // time of day for hh_mm_ss.
    const auto day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss<nanoseconds> clock{time - day};
    const long long nanos = clock.subseconds().count();
    char buffer[64];
    // The date and time up to whole seconds. The year is printed with at least four digits.
    int written = std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02lld:%02lld:%02lld",
                                static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                                static_cast<unsigned>(date.day()), static_cast<long long>(clock.hours().count()),
                                static_cast<long long>(clock.minutes().count()),
                                static_cast<long long>(clock.seconds().count()));
    std::string text(buffer, static_cast<std::size_t>(written));
    if (nanos != 0) {
        if (nanos % 1'000'000 == 0) {
            written = std::snprintf(buffer, sizeof buffer, ".%03lld", nanos / 1'000'000);
        } else if (nanos % 1'000 == 0) {
            written = std::snprintf(buffer, sizeof buffer, ".%06lld", nanos / 1'000);
        } else {
            written = std::snprintf(buffer, sizeof buffer, ".%09lld", nanos);
        }
        text.append(buffer, static_cast<std::size_t>(written));
    }
    // The offset is always written as "+00:00", never "Z".
    text += "+00:00";
    return text;
}

namespace {

// Minutes from `position_at` to now, one decimal; none when the text is not
// an RFC 3339 time.
std::optional<double> age_minutes(const std::string& position_at, UtcTime now) {
    const auto at = parse_time_text(position_at);
    if (!at) return std::nullopt;
    // duration_cast truncates to whole seconds before the division. For example, 125 s gives 2.083
    // minutes, which rounds to 2.1. A position time in the future gives a negative age, which is
    // never stale.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - *at).count();
    return round_half_away(static_cast<double>(seconds) / 60.0, 1);
}

// The Chinese forms put the radius first and the count last; the other languages start with the
// count. An out-of-range language value gives an empty summary.
std::string nearby_summary(UiLanguage language, std::size_t count, double radius) {
    const std::string n = std::to_string(count);
    const std::string r = json::plain_number_text(radius);
    switch (language) {
        case UiLanguage::vietnamese: return fill_placeholders("{} tàu trong {} {}", {n, r, "hl"});
        case UiLanguage::english: return fill_placeholders("{} vessels within {} {}", {n, r, "nm"});
        case UiLanguage::thai: return fill_placeholders("พบเรือ {} ลำในระยะ {} {}", {n, r, "ไมล์ทะเล"});
        case UiLanguage::simplified_chinese: return fill_placeholders("{} {} 内有 {} 艘船", {r, "海里", n});
        case UiLanguage::traditional_chinese: return fill_placeholders("{} {} 內有 {} 艘船", {r, "海里", n});
    }
    return {};
}

// The pointer points into the `targets` vector of nearby_vessels_tool. It stays valid only while
// that vector lives and is not changed.
struct NearbyVessel {
    double distance_nm;
    const AisTarget* target;
};

}  // namespace

// latest_own_position can fail (store error, passed on unchanged) or succeed with nothing (no own
// position, turned into the advice below).
Result<AisTarget> own_vessel_tool(const AisStore& ais, UiLanguage language) {
    auto own = latest_own_position(ais);
    if (!own) return std::move(own).take_error();
    if (!*own) {
        return Error{localized(language,
                               "Chưa có vị trí AIS của tàu mình. Gán MMSI tàu mình hoặc bật nhận AIS (UDP/NMEA) "
                               "trong mục Lịch sử AIS.",
                               "No own-vessel AIS position yet. Set the own-vessel MMSI or start AIS input "
                               "(UDP/NMEA) in AIS history.",
                               "ยังไม่มีตำแหน่ง AIS ของเรือเรา กำหนด MMSI เรือของเรา หรือเปิดรับ AIS (UDP/NMEA) "
                               "ในประวัติ AIS")};
    }
    // Moves the target out of the optional inside the result, so the caller gets the AisTarget
    // itself.
    return std::move(**own);
}

ToolResult own_vessel_position_tool(const AisStore& ais, UiLanguage language, const UtcClock& now) {
    auto own = own_vessel_tool(ais, language);
    if (!own) return std::move(own).take_error();
    const AisTarget& vessel = *own;
    // The clock is read once. When position_at cannot be parsed, age is null and stale is false.
    const std::optional<double> age = age_minutes(vessel.position_at, now());
    const std::string position = format_position_dm(vessel.lat, vessel.lon);
    nlohmann::json result = {
        {"age_minutes", number_or_null(age)},
        {"cog_deg", number_or_null(vessel.cog)},
        {"heading_deg", number_or_null(vessel.heading)},
        {"lat", number_or_null(vessel.lat)},
        {"lon", number_or_null(vessel.lon)},
        {"mmsi", vessel.mmsi},
        {"name", text_or_null(vessel.name)},
        {"nav_status", text_or_null(vessel.nav_status)},
        {"position_at", vessel.position_at},
        {"position_dm", position},
        {"sog_kn", number_or_null(vessel.sog)},
        {"stale", age.has_value() && *age > kStaleAfterMinutes},
    };
    // The chip shows the degrees-and-minutes text that also goes to the model as position_dm.
    std::string summary = localized(language, "Tàu mình tại", "Own vessel at", "เรือของเราอยู่ที่") + " " + position;
    return ToolOutput{std::move(summary), std::move(result)};
}

ToolResult nearby_vessels_tool(const AisStore& ais, UiLanguage language, const nlohmann::json& arguments,
                               const UtcClock& now) {
    // A missing, null, textual or non-finite radius gives the default of 20 nm, and the value is
    // then clamped to 0.5..200. max_age is handled the same way with 120 and 1..10080.
    const double radius =
        std::clamp(tool_number_arg(arguments, "radius_nm").value_or(kDefaultRadiusNm), kMinRadiusNm, kMaxRadiusNm);
    const double max_age = std::clamp(tool_number_arg(arguments, "max_age_minutes").value_or(kDefaultMaxAgeMinutes),
                                      kMinMaxAgeMinutes, kMaxMaxAgeMinutes);

    // The own position is read even when lat/lon are given, because its MMSI is needed to leave
    // the own vessel out of the list. A store error fails the whole call.
    auto own = latest_own_position(ais);
    if (!own) return std::move(own).take_error();

    const std::optional<double> lat_arg = tool_number_arg(arguments, "lat");
    const std::optional<double> lon_arg = tool_number_arg(arguments, "lon");
    double center_lat = 0.0;
    double center_lon = 0.0;
    // Both coordinates are needed to override the centre. A lone lat or lon falls back to the own
    // vessel.
    if (lat_arg && lon_arg) {
        center_lat = *lat_arg;
        center_lon = *lon_arg;
    } else if (*own) {
        center_lat = (*own)->lat;
        center_lon = (*own)->lon;
    } else {
        // This error is for the model, so it is in English and not localized.
        return Error{"no own-vessel position; pass lat/lon"};
    }

    // The age is truncated to whole seconds: 1.5 minutes gives 90 s.
    const auto age = std::chrono::seconds(static_cast<std::int64_t>(max_age * 60.0));
    // The cutoff is now minus the age, written as RFC 3339 text, which is the form live_targets
    // takes.
    const std::string cutoff = rfc3339_zero_offset_text(now() - age);
    auto targets = live_targets(ais, cutoff, kLiveTargetLimit);
    if (!targets) return std::move(targets).take_error();

    // Objects are built only for the vessels that make the cut.
    std::vector<NearbyVessel> kept;
    for (const AisTarget& target : *targets) {
        // The own vessel is skipped both by its flag and by its MMSI, so a copy stored without the
        // flag is also left out.
        if (target.is_own) continue;
        if (*own && target.mmsi == (*own)->mmsi) continue;
        const double d = haversine_nm(center_lat, center_lon, target.lat, target.lon);
        // Written as !(d <= radius) so that a NaN distance, for example from bad coordinates, is
        // dropped as well.
        if (!(d <= radius)) continue;
        kept.push_back({d, &target});
    }
    // strong_order gives doubles a total order. The sort is stable, so vessels at equal distance
    // keep the store's order.
    std::stable_sort(kept.begin(), kept.end(), [](const NearbyVessel& a, const NearbyVessel& b) {
        return std::strong_order(a.distance_nm, b.distance_nm) < 0;
    });
    // The cap comes after the sort, so the 30 nearest vessels are kept.
    if (kept.size() > kMaxNearbyVessels) kept.resize(kMaxNearbyVessels);

    nlohmann::json vessels = nlohmann::json::array();
    for (const NearbyVessel& vessel : kept) {
        const AisTarget& target = *vessel.target;
        // The bearing goes from the centre to the target. It is rounded to whole degrees for the
        // model, while bearing_name gets the unrounded value, so 359.6 is written as 360.
        const double bearing = initial_bearing_deg(center_lat, center_lon, target.lat, target.lon);
        vessels.push_back({
            {"bearing_deg", number_or_null(round_half_away(bearing, 0))},
            {"bearing_name", bearing_name(language, bearing)},
            {"cog_deg", number_or_null(target.cog)},
            {"distance_nm", number_or_null(round_half_away(vessel.distance_nm, 2))},
            {"lat", number_or_null(target.lat)},
            {"lon", number_or_null(target.lon)},
            {"mmsi", target.mmsi},
            {"name", text_or_null(target.name)},
            {"position_at", target.position_at},
            {"ship_class", target.ship_class},
            {"sog_kn", number_or_null(target.sog)},
        });
    }
    // count is the number after the cap, so it is at most 30 even when more vessels lie within the
    // radius.
    nlohmann::json result = {
        {"center", {{"lat", number_or_null(center_lat)}, {"lon", number_or_null(center_lon)}}},
        {"count", kept.size()},
        {"radius_nm", radius},
        {"vessels", std::move(vessels)},
    };
    return ToolOutput{nearby_summary(language, kept.size(), radius), std::move(result)};
}

}  // namespace sondrel
