// What the page or the assistant sends to create or change a fishing spot,
// and how it is read from JSON. Every field is optional (JSON null counts as
// absent); which ones a creation needs is the store's concern. Reading is
// strict so that a bad value never reaches the book: a key given twice, a
// value of another JSON type, or a rating not written as a whole number from
// 0 to 255 refuses the whole input.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "json/json_value.hpp"
#include "json/record_reader.hpp"

namespace sondrel {

struct SpotInput {
    std::optional<std::string> name;
    std::optional<double> lat;
    std::optional<double> lon;
    std::optional<std::string> note;
    std::optional<std::vector<std::string>> species;
    std::optional<double> depth_m;
    std::optional<std::uint8_t> rating;
    std::optional<std::string> source;
};

// Reads a SpotInput from a JSON object (keys name, lat, lon, note, species,
// depthM, rating, source; others ignored) or from an array of those eight
// values in that order. Any other value is refused against "struct SpotInput".
Result<SpotInput> read_spot_input(const json::Value& value, const json::ReadContext& context = {});

}  // namespace sondrel
