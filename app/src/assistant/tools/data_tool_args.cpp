/*
 * Reads the arguments the data tools share: a species id check, the day from the model's "date"
 * string or else the map's date, and the list of species ids. Each reader accepts any JSON the
 * model sends and simply gives less (no day, fewer ids) when a value does not pass, never an
 * error.
 */
#include "assistant/tools/data_tool_args.hpp"

#include "assistant/tools/calendar_date.hpp"

namespace sondrel {

bool is_valid_species_id(std::string_view text) {
    if (text.empty() || text.size() > 59) return false;
    for (const char c : text) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return false;
    }
    return true;
}

std::optional<std::string> tool_date_arg(const nlohmann::json& arguments, const std::optional<std::string>& map_date) {
    std::optional<std::string> candidate;
    if (arguments.is_object()) {
        const auto found = arguments.find("date");
        if (found != arguments.end() && found->is_string()) candidate = found->get<std::string>();
    }
    if (!candidate) candidate = map_date;
    if (!candidate || !read_calendar_date(*candidate)) return std::nullopt;
    return candidate;
}

std::vector<std::string> tool_species_ids_arg(const nlohmann::json& arguments) {
    std::vector<std::string> ids;
    if (!arguments.is_object()) return ids;
    const auto found = arguments.find("species_ids");
    if (found == arguments.end() || !found->is_array()) return ids;
    for (const auto& item : *found) {
        if (!item.is_string()) continue;
        const auto& id = item.get_ref<const std::string&>();
        if (!is_valid_species_id(id)) continue;
        // Only the last kept id is compared, so a repeat separated by another valid id stays. An
        // invalid id in between is skipped before this check, so "a", "x!", "a" gives a single
        // "a".
        if (!ids.empty() && ids.back() == id) continue;
        ids.push_back(id);
    }
    return ids;
}

}  // namespace sondrel
