// The arguments the data tools share: the day to read the data for and the
// species to read. Both are read leniently, since the model writes them: a
// day that is not exactly a real YYYY-MM-DD is no day, and species ids that
// are not plain ids are left out, so nothing the model invents reaches the
// data server's query.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace sondrel {

// 1 to 59 bytes of ASCII letters, digits and "_".
bool is_valid_species_id(std::string_view text);

// The "date" argument when it is a string, else the map's date; kept only
// when it is a real day written YYYY-MM-DD. A string "date" that is not one
// gives no day (the map's date is then not tried).
std::optional<std::string> tool_date_arg(const nlohmann::json& arguments, const std::optional<std::string>& map_date);

// The valid string ids of the "species_ids" array, in order, with directly
// repeated ids removed (a, a, b, a gives a, b, a).
std::vector<std::string> tool_species_ids_arg(const nlohmann::json& arguments);

}  // namespace sondrel
