// Readers for the numeric fields of GPS sentences. Receivers fill these
// fields loosely: blanks around values, empty fields for "no data", values
// out of any sensible range when a fix is lost. Each reader therefore answers
// "no value" for anything it cannot vouch for rather than a guess, and reads
// numbers with std::from_chars so that the locale of the process can never
// change what "12.5" means.
#pragma once

#include <optional>
#include <string_view>

namespace sondrel {

struct GpsPosition {
    double lat = 0;  // degrees, north positive
    double lon = 0;  // degrees, east positive

    bool operator==(const GpsPosition&) const = default;
};

// A decimal number as the whole field (one optional leading '+' or '-',
// digits with an optional point, an optional exponent). Infinities and NaN
// read as such; callers reject them.
std::optional<double> parse_decimal(std::string_view field);

// Knots (or any speed): finite, not negative, not above 250.
std::optional<double> parse_speed(std::string_view field);

// Degrees 0 to 360 inclusive; exactly 360 is returned as 0.
std::optional<double> parse_angle(std::string_view field);

// The NMEA form degrees x 100 + minutes (ddmm.mmmm, dddmm.mmmm); minutes of
// 60 or more are refused, and so is a result above `limit` (90 for latitude,
// 180 for longitude).
std::optional<double> parse_coordinate(std::string_view field, double limit);

// Latitude with N/S and longitude with E/W (exactly those letters). The
// exact position 0, 0 is refused: receivers report it when they have no fix.
std::optional<GpsPosition> parse_lat_lon(std::string_view lat, std::string_view north_south,
                                         std::string_view lon, std::string_view east_west);

// A whole number 0 to 255: one optional '+', then digits only.
std::optional<unsigned> parse_small_whole_number(std::string_view field);

}  // namespace sondrel
