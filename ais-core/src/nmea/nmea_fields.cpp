// GPS field readers: locale-free numbers and the NMEA coordinate form.
#include "nmea/nmea_fields.hpp"

#include "text/unicode_text.hpp"

#include <charconv>
#include <cmath>

namespace sondrel {

std::optional<double> parse_decimal(std::string_view field) {
    // Trimming runs before the sign check, so " +12.5 " reads as 12.5.
    field = trim_white_space(field);
    // from_chars takes no leading '+'; a number may still carry one.
    if (!field.empty() && field.front() == '+') {
        field.remove_prefix(1);
        // from_chars accepts a leading '-', so without this check "+-3" would read as -3 instead
        // of being refused.
        if (!field.empty() && (field.front() == '+' || field.front() == '-')) return std::nullopt;
    }
    if (field.empty()) return std::nullopt;
    double value = 0;
    const char* end = field.data() + field.size();
    const auto [ptr, error] = std::from_chars(field.data(), end, value, std::chars_format::general);
    // Trailing characters must fail the whole field: "12.5x" stops with ptr short of end and gives
    // none, not 12.5.
    if (error != std::errc{} || ptr != end) return std::nullopt;
    return value;
}

std::optional<double> parse_speed(std::string_view field) {
    const auto value = parse_decimal(field);
    if (!value || !std::isfinite(*value) || *value < 0 || *value > 250) return std::nullopt;
    return value;
}

std::optional<double> parse_angle(std::string_view field) {
    const auto value = parse_decimal(field);
    if (!value || !std::isfinite(*value) || *value < 0 || *value > 360) return std::nullopt;
    // 360 and 0 are the same direction; folding keeps results in [0, 360).
    if (*value == 360) return 0.0;
    return value;
}

std::optional<double> parse_coordinate(std::string_view field, double limit) {
    const auto value = parse_decimal(field);
    if (!value || !std::isfinite(*value) || *value < 0) return std::nullopt;
    // Example: "4807.038" divided by 100 truncates to 48 degrees, leaving 7.038 minutes, so the
    // result is 48 + 7.038/60, about 48.1173.
    const double degrees = std::trunc(*value / 100);
    const double minutes = *value - degrees * 100;
    if (minutes >= 60) return std::nullopt;
    const double result = degrees + minutes / 60;
    // The limit applies to the combined value: "9000.5" gives 90 degrees 0.5 minutes, above 90, so
    // it is refused.
    if (result > limit) return std::nullopt;
    return result;
}

std::optional<GpsPosition> parse_lat_lon(std::string_view lat, std::string_view north_south,
                                         std::string_view lon, std::string_view east_west) {
    const auto latitude = parse_coordinate(lat, 90);
    const auto longitude = parse_coordinate(lon, 180);
    north_south = trim_white_space(north_south);
    east_west = trim_white_space(east_west);
    if (!latitude || !longitude) return std::nullopt;
    // A sign left at 0 marks any letter other than exactly N, S, E or W, such as lowercase or
    // empty, and refuses the position.
    double lat_sign = 0;
    if (north_south == "N") lat_sign = 1;
    if (north_south == "S") lat_sign = -1;
    double lon_sign = 0;
    if (east_west == "E") lon_sign = 1;
    if (east_west == "W") lon_sign = -1;
    if (lat_sign == 0 || lon_sign == 0) return std::nullopt;
    const GpsPosition position{lat_sign * *latitude, lon_sign * *longitude};
    if (position.lat == 0 && position.lon == 0) return std::nullopt;
    return position;
}

std::optional<unsigned> parse_small_whole_number(std::string_view field) {
    field = trim_white_space(field);
    if (!field.empty() && field.front() == '+') field.remove_prefix(1);
    if (field.empty()) return std::nullopt;
    unsigned value = 0;
    for (const char c : field) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
        // Checking after each digit keeps value small, so it cannot overflow: "0256" reaches 256
        // and is refused, while "007" reads as 7.
        if (value > 255) return std::nullopt;
    }
    return value;
}

}  // namespace sondrel
