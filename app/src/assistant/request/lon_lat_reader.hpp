// Reading a position the page sends as a pair [longitude, latitude]: a JSON
// array of exactly two numbers (whole numbers are taken as floats), and an
// area as a box of four. Anything
// else is refused with the record reader's texts, so a malformed zone or map
// centre stops the request before any work is done.
#pragma once

#include "assistant/geo/lon_lat.hpp"
#include "assistant/request/bounding_box.hpp"
#include "core/result.hpp"
#include "json/json_value.hpp"
#include "json/record_reader.hpp"

namespace sondrel {

Result<LonLat> read_lon_lat(const json::Value& value, const json::ReadContext& context);

// A list of such pairs, refused at its first bad item.
Result<Ring> read_ring(const json::Value& value, const json::ReadContext& context);

// A box [west, south, east, north]: a JSON array of exactly four numbers.
Result<BoundingBox> read_bounding_box(const json::Value& value, const json::ReadContext& context);

}  // namespace sondrel
