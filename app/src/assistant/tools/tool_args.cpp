/*
 * Lenient readers for arguments the model writes. Numbers become finite doubles, texts are trimmed
 * and cut by characters, ids are checked byte by byte as slugs, and map rectangles are checked for
 * range and order. Each reader answers with nothing instead of throwing when a value has the wrong
 * type or shape.
 */
#include "assistant/tools/tool_args.hpp"

#include <cmath>

#include "assistant/gateway/json_members.hpp"
#include "text/unicode_text.hpp"

namespace sondrel {
namespace {

// The cap is counted in bytes after trimming. Only ASCII bytes pass the slug check, so bytes and
// characters are the same here.
constexpr std::size_t kMaxSlugBytes = 48;

// Lowercase ASCII letters, digits, "_" and "-" only. Any byte of a multibyte UTF-8 character
// fails, as does a space inside the slug.
bool is_slug_byte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

}  // namespace

std::optional<double> tool_number_arg(const nlohmann::json& arguments, std::string_view key) {
    const nlohmann::json* value = member(arguments, key);
    if (value == nullptr) return std::nullopt;
    return finite_json_number(*value);
}

std::optional<double> finite_json_number(const nlohmann::json& value) {
    // A nlohmann boolean is not a number, so true is never read as 1.
    if (!value.is_number()) return std::nullopt;
    // Unsigned, signed and floating values all become doubles; an unsigned
    // 2^64 - 1 is read as its nearest double, never wrapped to a negative.
    double number = 0.0;
    if (value.is_number_unsigned()) {
        number = static_cast<double>(value.get<std::uint64_t>());
    } else if (value.is_number_integer()) {
        number = static_cast<double>(value.get<std::int64_t>());
    } else {
        number = value.get<double>();
    }
    // A JSON value built in code can hold NaN or infinity, and that value is refused here like any
    // other non-number.
    if (!std::isfinite(number)) return std::nullopt;
    return number;
}

std::optional<std::string> tool_text_arg(const nlohmann::json& arguments, std::string_view key,
                                         std::size_t limit_chars) {
    const nlohmann::json* value = member(arguments, key);
    if (value == nullptr || !value->is_string()) return std::nullopt;
    // Trimming happens before the emptiness check, so "   " counts as absent. The cut is applied
    // to the trimmed text, so the limit counts only the characters that are kept.
    const std::string_view trimmed = trim_white_space(value->get_ref<const std::string&>());
    if (trimmed.empty()) return std::nullopt;
    return std::string(cut_chars(trimmed, limit_chars));
}

std::optional<std::string> checked_slug(std::string_view text) {
    const std::string_view slug = trim_white_space(text);
    // The size is in bytes, so a 49-byte slug is refused even when every byte is allowed.
    if (slug.empty() || slug.size() > kMaxSlugBytes) return std::nullopt;
    for (const char c : slug) {
        if (!is_slug_byte(c)) return std::nullopt;
    }
    return std::string(slug);
}

bool is_valid_bbox(const std::array<double, 4>& box) {
    // The binding order is west, south, east, north, the same order as the array.
    const auto [west, south, east, north] = box;
    for (const double v : box) {
        if (!std::isfinite(v)) return false;
    }
    // The comparisons are strict, so a box of zero width or height is refused. A box across the
    // antimeridian (west 170, east -170) is refused too, because it has west > east.
    return -180.0 <= west && west < east && east <= 180.0 && -90.0 <= south && south < north &&
           north <= 90.0;
}

bool is_valid_bbox(const BoundingBox& box) { return is_valid_bbox(std::array<double, 4>{box.west, box.south, box.east, box.north}); }

}  // namespace sondrel
