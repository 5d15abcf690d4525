// How a SpotInput is read from the JSON the page or the assistant sends.
// JSON null counts as absent. Reading is strict so that a bad value never
// reaches the book: a key given twice, a value of another JSON type, or a
// rating not written as a whole number from 0 to 255 refuses the whole input.
#pragma once

#include "core/result.hpp"
#include "json/json_value.hpp"
#include "json/record_reader.hpp"
#include "store/spot_input.hpp"

namespace sondrel {

// Reads a SpotInput from a JSON object (keys name, lat, lon, note, species,
// depthM, rating, source; others ignored) or from an array of those eight
// values in that order. Any other value is refused against "struct SpotInput".
Result<SpotInput> read_spot_input(const json::Value& value, const json::ReadContext& context = {});

}  // namespace sondrel
