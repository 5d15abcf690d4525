#include "assistant/geo/position_text.hpp"

#include <cmath>
#include <string_view>

#include "assistant/geo/fixed_text.hpp"

namespace sondrel {
namespace {

std::string non_finite_text(double value) {
    if (std::isnan(value)) return "NaN";
    return value < 0 ? "-inf" : "inf";
}

std::string coordinate_dm(double value, char positive, char negative) {
    if (!std::isfinite(value)) return non_finite_text(value);
    const char hemisphere = value < 0 ? negative : positive;
    const double magnitude = std::abs(value);
    // The whole degrees stay a double: a coordinate beyond any integer type
    // (a map centre of 1e300) must still be written, never cast.
    double degrees = std::trunc(magnitude);
    std::string minutes = fixed_text((magnitude - degrees) * 60.0, 2);
    // The carry is decided on the written minutes, which is what a reader
    // would see as 60.00.
    if (minutes == "60.00") {
        degrees += 1.0;
        minutes = "0.00";
    }
    std::string text = fixed_text(degrees, 0);
    text += "\u00B0";
    if (minutes.size() < 5) text.append(5 - minutes.size(), '0');
    text += minutes;
    text += '\'';
    text += hemisphere;
    return text;
}

}  // namespace

std::string format_position_dm(double lat, double lon) {
    return coordinate_dm(lat, 'N', 'S') + " " + coordinate_dm(lon, 'E', 'W');
}

}  // namespace sondrel
