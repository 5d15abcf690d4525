// The map workspace as the AI model is told about it: layer and preset ids
// with their display names, sea-region boxes, coordinate pairs. Everything
// here comes from the page or the model, so every id must pass as a slug,
// every name is put on one bounded line, and what does not pass is left out
// rather than refused: a bad entry must not cost the user the question.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "assistant/geo/lon_lat.hpp"

namespace sondrel {

// At most this many entries of a list from the page are looked at.
inline constexpr std::size_t kMaxListedEntries = 40;

// "slug" or "slug (name)"; none when the id is not a slug. The name is put
// on one line of at most 60 characters; a name equal to the slug is left out.
std::optional<std::string> named_id_text(std::string_view id, std::string_view name);

struct NamedIdView {
    std::string_view id;
    std::string_view name;
};

// The texts of the first 40 entries that give one, joined with ", ";
// "none" when none does.
std::string named_id_list_text(const std::vector<NamedIdView>& entries);

// "slug (name, unit, presentation, depth)" with the empty or absent parts
// left out, or the slug alone; none when the id is not a slug.
std::optional<std::string> layer_text(std::string_view id, std::string_view name,
                                      const std::optional<std::string>& unit,
                                      const std::optional<std::string>& presentation,
                                      const std::optional<std::string>& depth);

// "[west,south,east,north]", each rounded to 4 decimals (halves away from
// zero) and written in the shortest plain form.
std::string bbox_text(const std::array<double, 4>& box);

// The first two items of an array when both are numbers (further items
// ignored); none otherwise.
std::optional<LonLat> coordinate_pair(const nlohmann::json& value);

// coordinate_pair of every item that gives one, in order.
std::vector<LonLat> coordinate_pairs(const nlohmann::json& value);

}  // namespace sondrel
