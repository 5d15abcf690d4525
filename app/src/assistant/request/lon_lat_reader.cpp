/*
 * Reads positions and boxes from plain JSON number arrays. The length is checked before any item,
 * each item then goes through the shared float reader, and the first failing item's error is
 * returned as it is.
 */
#include "assistant/request/lon_lat_reader.hpp"

namespace sondrel {
namespace {

constexpr std::string_view kPairExpected = "an array of length 2";
constexpr std::string_view kBoxExpected = "an array of length 4";

}  // namespace

Result<LonLat> read_lon_lat(const json::Value& value, const json::ReadContext& context) {
    if (!value.is_array()) return json::invalid_type(value, kPairExpected, context);
    const auto& items = value.items();
    // [12.5, 55] gives lon 12.5 and lat 55, while [12.5] or [12.5, 55, 0] is refused with the
    // array's length; no range check is made here.
    if (items.size() != 2) {
        return json::invalid_length(items.size(), kPairExpected, value.end(), context);
    }
    auto lon = json::read_f64(items[0], context);
    if (!lon) return std::move(lon).take_error();
    auto lat = json::read_f64(items[1], context);
    if (!lat) return std::move(lat).take_error();
    return LonLat{*lon, *lat};
}

Result<Ring> read_ring(const json::Value& value, const json::ReadContext& context) {
    return json::read_list(value, context, read_lon_lat);
}

Result<BoundingBox> read_bounding_box(const json::Value& value, const json::ReadContext& context) {
    if (!value.is_array()) return json::invalid_type(value, kBoxExpected, context);
    const auto& items = value.items();
    if (items.size() != 4) {
        return json::invalid_length(items.size(), kBoxExpected, value.end(), context);
    }
    // Values land in west, south, east, north order exactly as sent, so a box with west above east
    // still passes.
    double sides[4];
    for (std::size_t i = 0; i < 4; ++i) {
        auto side = json::read_f64(items[i], context);
        if (!side) return std::move(side).take_error();
        sides[i] = *side;
    }
    return BoundingBox{sides[0], sides[1], sides[2], sides[3]};
}

}  // namespace sondrel
