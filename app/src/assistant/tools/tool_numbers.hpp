// How the assistant's tools write numbers and optional values into the
// results the AI model reads: rounded half away from zero to a fixed number
// of decimals (so 2.345 km reads 2.35 and -0.125 reads -0.13, as people
// round), a value that is not finite as null, and an absent value as null.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace sondrel {

// round(x * 10^decimals) / 10^decimals with halves away from zero; the
// result stays a double (359.6 rounded to 0 decimals is 360.0).
double round_half_away(double value, int decimals);

// The number, or null when it is absent or not finite.
nlohmann::json number_or_null(std::optional<double> value);

// The text, or null when it is absent.
nlohmann::json text_or_null(const std::optional<std::string>& value);

}  // namespace sondrel
