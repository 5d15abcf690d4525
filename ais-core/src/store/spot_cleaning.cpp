/*
 * Turns raw spot fields into the values the store writes. Every text field first passes through
 * utf8_lossy so that trimming and character cutting see valid UTF-8. It is then trimmed, cut to
 * its limit, and either refused with a Vietnamese Error or returned cleaned. Numbers are
 * range-checked, and the species list is converted to and from the JSON array text of its column.
 */
#include "store/spot_cleaning.hpp"

#include <cmath>

#include <nlohmann/json.hpp>

#include "json/json_parser.hpp"
#include "json/number_text.hpp"
#include "text/unicode_text.hpp"

namespace sondrel {
namespace {

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Only A–Z are folded, so "Cá Thu" matches "cá thu" but "Á" and "á" differ, since their bytes
// differ beyond ASCII.
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    }
    return true;
}

}  // namespace

// Outside text may not be valid UTF-8 (the assistant's tools build inputs
// themselves); the character rules below work on valid text.

Result<std::string> clean_spot_name(std::string_view name) {
    const std::string text = utf8_lossy(name);
    const std::string_view trimmed = trim_white_space(text);
    if (trimmed.empty()) return Error{"Ngư trường cần có tên"};
    // The views point into the local text, so the result is copied into a string before text goes
    // away.
    return std::string(cut_chars(trimmed, spot_name_max_chars));
}

Status check_spot_coordinates(double lat, double lon) {
    // std::isfinite refuses NaN and infinities before the range tests; lat 90.5 or lon -181 gets
    // the error naming both numbers.
    if (std::isfinite(lat) && std::isfinite(lon) && std::fabs(lat) <= 90 && std::fabs(lon) <= 180) {
        return {};
    }
    return Error{"Tọa độ không hợp lệ: " + json::plain_number_text(lat) + ", " +
                 json::plain_number_text(lon)};
}

std::optional<std::string> clean_spot_note(std::string_view note) {
    const std::string text = utf8_lossy(note);
    const std::string_view trimmed = trim_white_space(text);
    if (trimmed.empty()) return std::nullopt;
    return std::string(cut_chars(trimmed, spot_note_max_chars));
}

std::vector<std::string> clean_spot_species(const std::vector<std::string>& species) {
    std::vector<std::string> kept;
    for (const std::string& entry : species) {
        // The cap counts kept entries, so blanks and repeats use none of the 12 places.
        if (kept.size() >= spot_species_max_entries) break;
        const std::string text = utf8_lossy(entry);
        // Repeats are judged after trimming and cutting, so entries differing only past their 80th
        // character count as one; the first spelling stays.
        const std::string_view cleaned = cut_chars(trim_white_space(text), spot_species_max_chars);
        if (cleaned.empty()) continue;
        bool repeated = false;
        for (const std::string& earlier : kept) {
            if (equal_ignoring_ascii_case(earlier, cleaned)) {
                repeated = true;
                break;
            }
        }
        if (!repeated) kept.emplace_back(cleaned);
    }
    return kept;
}

Result<double> check_spot_depth(double depth_m) {
    if (!std::isfinite(depth_m) || depth_m < 0 || depth_m > spot_depth_max_m) {
        return Error{"Độ sâu không hợp lệ: " + json::plain_number_text(depth_m)};
    }
    // -0 passes the checks above because -0 < 0 is false; comparing equal to 0 swaps it for 0.0.
    return depth_m == 0 ? 0.0 : depth_m;  // -0 is stored as 0
}

Result<std::uint8_t> check_spot_rating(std::uint8_t rating) {
    if (rating < 1 || rating > 5) return Error{"Đánh giá phải từ 1 đến 5"};
    return rating;
}

std::string clean_spot_source(const std::optional<std::string>& source) {
    if (!source) return "manual";
    const std::string_view trimmed = trim_white_space(*source);
    if (trimmed == "own_vessel" || trimmed == "ai") return std::string(trimmed);
    return "manual";
}

std::string species_json_text(const std::vector<std::string>& species) {
    const nlohmann::json list = species;
    // Compact output; ensure_ascii false keeps non-ASCII letters as UTF-8, and the replace handler
    // writes U+FFFD for bad bytes instead of throwing.
    return list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::vector<std::string> species_from_json_text(std::string_view text) {
    auto parsed = json::parse_json(utf8_lossy(text));
    if (!parsed || !parsed->is_array()) return {};
    std::vector<std::string> species;
    for (const json::Value& item : parsed->items()) {
        // One non-string item discards the whole list, including strings already read.
        if (!item.is_string()) return {};
        species.push_back(item.as_string());
    }
    return species;
}

}  // namespace sondrel
