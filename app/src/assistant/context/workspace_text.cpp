/*
 * Writes ids, names, layers and boxes from the page as short text for the model, and reads
 * coordinate pairs from JSON. Each id goes through checked_slug and each name through clean_text
 * with a 60-character bound; an entry that fails yields nothing instead of an error, and the list
 * functions skip it.
 */
#include "assistant/context/workspace_text.hpp"

#include <cmath>

#include "assistant/context/clean_text.hpp"
#include "assistant/tools/tool_args.hpp"
#include "json/number_text.hpp"

namespace sondrel {

namespace {

constexpr std::size_t kMaxNameChars = 60;

// std::round takes halves away from zero; 106.66667 becomes 106.6667.
double round_to_4_decimals(double value) { return std::round(value * 10000.0) / 10000.0; }

}  // namespace

std::optional<std::string> named_id_text(std::string_view id, std::string_view name) {
    const std::optional<std::string> slug = checked_slug(id);
    if (!slug) return std::nullopt;
    const std::string clean_name = clean_text(name, kMaxNameChars);
    // A name that cleans to nothing or to the slug itself adds nothing, so the slug stands alone.
    if (clean_name.empty() || clean_name == *slug) return slug;
    return *slug + " (" + clean_name + ")";
}

std::string named_id_list_text(const std::vector<NamedIdView>& entries) {
    std::string text;
    // The bound applies to entries looked at, not written: if some of the first 40 fail, fewer are
    // listed and later entries are never reached.
    const std::size_t count = std::min(entries.size(), kMaxListedEntries);
    for (std::size_t i = 0; i < count; ++i) {
        const std::optional<std::string> entry = named_id_text(entries[i].id, entries[i].name);
        if (!entry) continue;
        if (!text.empty()) text += ", ";
        text += *entry;
    }
    return text.empty() ? "none" : text;
}

std::optional<std::string> layer_text(std::string_view id, std::string_view name,
                                      const std::optional<std::string>& unit,
                                      const std::optional<std::string>& presentation,
                                      const std::optional<std::string>& depth) {
    const std::optional<std::string> slug = checked_slug(id);
    if (!slug) return std::nullopt;
    std::string parts;
    const auto add = [&](std::string_view value) {
        const std::string part = clean_text(value, kMaxNameChars);
        // A part that is empty after cleaning is skipped together with its separator, so an absent
        // unit leaves no ", ,".
        if (part.empty()) return;
        if (!parts.empty()) parts += ", ";
        parts += part;
    };
    add(name);
    if (unit) add(*unit);
    if (presentation) add(*presentation);
    if (depth) add(*depth);
    if (parts.empty()) return slug;
    return *slug + " (" + parts + ")";
}

std::string bbox_text(const std::array<double, 4>& box) {
    std::string text = "[";
    for (std::size_t i = 0; i < box.size(); ++i) {
        if (i > 0) text += ",";
        text += json::plain_number_text(round_to_4_decimals(box[i]));
    }
    return text + "]";
}

std::optional<LonLat> coordinate_pair(const nlohmann::json& value) {
    // get<double> also takes integer numbers, so [106, 10, 5] gives lon 106.0 and lat 10.0.
    if (!value.is_array() || value.size() < 2 || !value[0].is_number() || !value[1].is_number()) return std::nullopt;
    return LonLat{value[0].get<double>(), value[1].get<double>()};
}

std::vector<LonLat> coordinate_pairs(const nlohmann::json& value) {
    std::vector<LonLat> pairs;
    if (!value.is_array()) return pairs;
    for (const nlohmann::json& item : value) {
        if (std::optional<LonLat> pair = coordinate_pair(item)) pairs.push_back(*pair);
    }
    return pairs;
}

}  // namespace sondrel
