// Reading the arguments the AI model passes to a tool. The model writes them
// as a JSON object of its own making: a key may be missing, null, of another
// type than asked for, or a number written as a text. Every tool reads its
// numbers and short texts through these readers, so a malformed argument is
// simply absent and the tool falls back to its default or reports it
// missing, never misreads it. The slug and box checks do the same for ids
// and map rectangles that come from the page or the model.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "assistant/request/bounding_box.hpp"

namespace sondrel {

// The value as a double when it is a JSON number (integer or floating
// point) whose double is finite; nothing for any other value.
std::optional<double> finite_json_number(const nlohmann::json& value);

// The value under `key` when `arguments` is an object and that value is a
// JSON number (integer or floating point) whose double is finite; nothing
// otherwise (absent, null, a number written as a text, a boolean).
std::optional<double> tool_number_arg(const nlohmann::json& arguments, std::string_view key);

// The string under `key`, trimmed of white space at both ends and cut to its
// first `limit_chars` characters (no ellipsis); nothing when `arguments` is
// not an object, the value is not a string, or nothing is left after
// trimming.
std::optional<std::string> tool_text_arg(const nlohmann::json& arguments, std::string_view key,
                                         std::size_t limit_chars);

// The text trimmed of white space when what is left is 1 to 48 bytes of
// a-z, 0-9, "_" and "-" (capitals refused); nothing otherwise. Layer, preset,
// region and species ids pass through it before they reach the model or the
// map.
std::optional<std::string> checked_slug(std::string_view text);

// A rectangle [west, south, east, north] in degrees that is usable as such:
// every value finite, -180 <= west < east <= 180, -90 <= south < north <= 90.
bool is_valid_bbox(const std::array<double, 4>& box);
bool is_valid_bbox(const BoundingBox& box);

}  // namespace sondrel
