// The rules that turn what the crew (or the assistant) typed into the values
// the fishing-spot book stores. Every value is checked before anything is
// written, so a refused spot leaves the book as it was; the refusals are the
// Vietnamese texts the page shows as they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace sondrel {

inline constexpr std::size_t spot_name_max_chars = 80;
inline constexpr std::size_t spot_note_max_chars = 1000;
inline constexpr std::size_t spot_species_max_chars = 80;
inline constexpr std::size_t spot_species_max_entries = 12;
inline constexpr double spot_depth_max_m = 12000;
// The book holds at most this many spots; creation stops there.
inline constexpr std::int64_t spot_count_limit = 2000;

// Trimmed and cut to 80 characters; blank: "Ngư trường cần có tên".
Result<std::string> clean_spot_name(std::string_view name);

// Both finite, |lat| <= 90, |lon| <= 180; otherwise
// "Tọa độ không hợp lệ: {lat}, {lon}".
Status check_spot_coordinates(double lat, double lon);

// Trimmed and cut to 1000 characters; blank means no note.
std::optional<std::string> clean_spot_note(std::string_view note);

// Entries trimmed and cut to 80 characters, blanks dropped, repeats dropped
// (ASCII letters compared without case), at most the first 12 kept.
std::vector<std::string> clean_spot_species(const std::vector<std::string>& species);

// Finite and 0 to 12000 m; negative zero becomes 0. Otherwise
// "Độ sâu không hợp lệ: {depth}".
Result<double> check_spot_depth(double depth_m);

// 1 to 5; otherwise "Đánh giá phải từ 1 đến 5".
Result<std::uint8_t> check_spot_rating(std::uint8_t rating);

// "own_vessel" or "ai" (after trimming, case kept); anything else "manual".
std::string clean_spot_source(const std::optional<std::string>& source);

// The species list as the database keeps it: a compact JSON array of
// strings, non-ASCII characters written as they are.
std::string species_json_text(const std::vector<std::string>& species);

// The stored species text read back: a JSON array of strings, or an empty
// list for anything else (a hand-edited or damaged value is not an error).
std::vector<std::string> species_from_json_text(std::string_view text);

}  // namespace sondrel
