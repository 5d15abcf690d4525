/*
 * Builds the chart and map cards that the model asks for through the show_chart and show_map
 * tools. Each tool reads the model's loosely typed arguments and drops or caps what is malformed
 * or too long. It then returns three parts: a one-line summary in the interface language, the
 * small result handed back to the model, and the card itself with a fresh artifact id.
 * chart_map_artifact picks the builder by tool name.
 */
#include "assistant/tools/chart_map_artifacts.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "assistant/tools/artifact_id.hpp"
#include "assistant/tools/summary_text.hpp"
#include "assistant/tools/tool_args.hpp"
#include "assistant/tools/tool_numbers.hpp"
#include "sondrel_auth/localized_text.hpp"
#include "text/unicode_text.hpp"

namespace sondrel {
namespace {

// Caps on how many entries are looked at, not on how many are kept: a bad entry that is skipped
// still uses up one of the slots.
constexpr std::size_t kMaxPoints = 200;
constexpr std::size_t kMaxLines = 20;
constexpr std::size_t kMaxLineCoords = 500;
constexpr std::size_t kMaxSeries = 8;
constexpr std::size_t kMaxValues = 400;
constexpr std::size_t kMaxLabels = 400;
// Character limits for the texts that get cut: labels, titles, names, axis labels and units.
constexpr std::size_t kChartLabelChars = 40;
constexpr std::size_t kArtifactTitleChars = 120;
constexpr std::size_t kNameChars = 60;
constexpr std::size_t kAxisChars = 40;
constexpr std::size_t kUnitChars = 20;

constexpr std::array<std::string_view, 5> kChartKinds = {"bar", "line", "area", "scatter", "pie"};
constexpr std::array<std::string_view, 4> kPointKinds = {"own", "vessel", "spot", "hotspot"};

// The first `limit` items of the array under `key`; none when it is not one.
const nlohmann::json* array_arg(const nlohmann::json& arguments, const char* key) {
    // Returns the whole array, and cut does the capping; an argument that is not an object, lacks
    // the key or holds a non-array there gives null.
    if (!arguments.is_object()) return nullptr;
    const auto found = arguments.find(key);
    if (found == arguments.end() || !found->is_array()) return nullptr;
    return &*found;
}

std::size_t cut(const nlohmann::json& array, std::size_t limit) { return std::min(array.size(), limit); }

bool in_range(double lat, double lon) { return std::fabs(lat) <= 90.0 && std::fabs(lon) <= 180.0; }

std::string optional_text(const nlohmann::json& arguments, const char* key, std::size_t limit) {
    return tool_text_arg(arguments, key, limit).value_or("");
}

// An unknown or non-string kind falls back to "point" rather than failing the entry.
std::string point_kind(const nlohmann::json& entry) {
    if (entry.is_object()) {
        const auto kind = entry.find("kind");
        if (kind != entry.end() && kind->is_string()) {
            const auto& text = kind->get_ref<const std::string&>();
            if (std::find(kPointKinds.begin(), kPointKinds.end(), text) != kPointKinds.end()) return text;
        }
    }
    return "point";
}

// [longitude, latitude] of a coords entry whose first two items are finite
// numbers inside the globe; further items are ignored.
std::optional<nlohmann::json> coordinate_entry(const nlohmann::json& entry) {
    // Entries are [lon, lat], the GeoJSON order, unlike the lat and lon keys of points.
    if (!entry.is_array() || entry.size() < 2 || !entry[0].is_number() || !entry[1].is_number()) return std::nullopt;
    const std::optional<double> lon = finite_json_number(entry[0]);
    const std::optional<double> lat = finite_json_number(entry[1]);
    if (!lon || !lat || !in_range(*lat, *lon)) return std::nullopt;
    return nlohmann::json::array({*lon, *lat});
}

// A label that is neither a string nor a number becomes an empty string, which keeps its position
// so that labels stay aligned with series values.
std::string label_text(const nlohmann::json& item) {
    if (item.is_string()) return std::string(cut_chars(item.get_ref<const std::string&>(), kChartLabelChars));
    if (item.is_number()) return item.dump();
    return "";
}

// The result the model sees holds only the id and a flag, not the card's content.
nlohmann::json shown_result(const std::string& id) { return {{"artifact_id", id}, {"shown", true}}; }

}  // namespace

Result<ArtifactToolOutput> show_map_tool(const nlohmann::json& arguments, UiLanguage language) {
    nlohmann::json points = nlohmann::json::array();
    if (const nlohmann::json* entries = array_arg(arguments, "points")) {
        for (std::size_t i = 0; i < cut(*entries, kMaxPoints); ++i) {
            const nlohmann::json& entry = (*entries)[i];
            const std::optional<double> lat = tool_number_arg(entry, "lat");
            const std::optional<double> lon = tool_number_arg(entry, "lon");
            // A point missing lat or lon, or outside ±90 latitude and ±180 longitude, is dropped
            // without an error.
            if (!lat || !lon || !in_range(*lat, *lon)) continue;
            points.push_back({{"kind", point_kind(entry)},
                              {"label", text_or_null(tool_text_arg(entry, "label", kNameChars))},
                              {"lat", *lat},
                              {"lon", *lon}});
        }
    }
    nlohmann::json lines = nlohmann::json::array();
    if (const nlohmann::json* entries = array_arg(arguments, "lines")) {
        for (std::size_t i = 0; i < cut(*entries, kMaxLines); ++i) {
            const nlohmann::json& entry = (*entries)[i];
            nlohmann::json coords = nlohmann::json::array();
            if (const nlohmann::json* given = array_arg(entry, "coords")) {
                for (std::size_t j = 0; j < cut(*given, kMaxLineCoords); ++j) {
                    if (auto pair = coordinate_entry((*given)[j])) coords.push_back(std::move(*pair));
                }
            }
            // A line needs two valid positions after filtering: [[1,2],[500,0],[3,4]] keeps two
            // and stays, while [[1,2],"x"] is dropped.
            if (coords.size() < 2) continue;
            lines.push_back({{"coords", std::move(coords)},
                             {"label", text_or_null(tool_text_arg(entry, "label", kNameChars))}});
        }
    }
    // This is the map tool's only failure: with nothing left to draw it reports an error instead
    // of an empty card.
    if (points.empty() && lines.empty()) return Error{"map needs at least one valid point or line"};

    const std::string id = new_artifact_id();
    // The summary counts points only, so three points and two lines read "Map with 3 points" in
    // English.
    const std::string count = std::to_string(points.size());
    nlohmann::json artifact = {{"id", id},
                               {"lines", std::move(lines)},
                               {"points", std::move(points)},
                               {"title", optional_text(arguments, "title", kArtifactTitleChars)},
                               {"type", "map"}};
    static constexpr FiveLanguageText kSummary{"Đã tạo bản đồ {} điểm", "Map with {} points", "สร้างแผนที่ {} จุด",
                                               "已生成 {} 个点的地图", "已產生 {} 個點的地圖"};
    return ArtifactToolOutput{fill_placeholders(pick_language(language, kSummary), {count}), shown_result(id),
                              std::move(artifact)};
}

Result<ArtifactToolOutput> show_chart_tool(const nlohmann::json& arguments, UiLanguage language) {
    // A missing or non-string kind falls back to bar, but an unknown string such as "donut" is
    // refused with its name.
    std::string kind = "bar";
    if (arguments.is_object()) {
        const auto given = arguments.find("kind");
        if (given != arguments.end() && given->is_string()) kind = given->get<std::string>();
    }
    if (std::find(kChartKinds.begin(), kChartKinds.end(), kind) == kChartKinds.end()) {
        return Error{"unsupported chart kind " + kind};
    }
    const std::string title = optional_text(arguments, "title", kArtifactTitleChars);

    nlohmann::json labels = nlohmann::json::array();
    if (const nlohmann::json* x = array_arg(arguments, "x")) {
        for (std::size_t i = 0; i < cut(*x, kMaxLabels); ++i) labels.push_back(label_text((*x)[i]));
    }
    // An empty "x" is the same as none.
    const bool has_labels = !labels.empty();

    nlohmann::json series = nlohmann::json::array();
    if (const nlohmann::json* entries = array_arg(arguments, "series")) {
        for (std::size_t i = 0; i < cut(*entries, kMaxSeries); ++i) {
            const nlohmann::json& entry = (*entries)[i];
            const nlohmann::json* data = array_arg(entry, "data");
            // A series without a data array, or with an empty one, is skipped rather than refused.
            if (data == nullptr || data->empty()) continue;
            nlohmann::json values = nlohmann::json::array();
            // Values keep their positions: an item that finite_json_number rejects becomes null
            // instead of being dropped, so the x labels still line up.
            for (std::size_t j = 0; j < cut(*data, kMaxValues); ++j) values.push_back(number_or_null(finite_json_number((*data)[j])));
            // Both sides are counted after the 400 cap, so 450 labels and 450 values match, while
            // x with 5 labels and data of 4 fails with "series data has 4 values but x has 5".
            if (has_labels && values.size() != labels.size()) {
                return Error{"series data has " + std::to_string(values.size()) + " values but x has " +
                             std::to_string(labels.size())};
            }
            series.push_back({{"data", std::move(values)}, {"name", optional_text(entry, "name", kNameChars)}});
        }
    }
    if (series.empty()) return Error{"chart needs at least one series with data"};
    // This is checked only after the series, so a pie with no series reports the series error
    // first.
    if (kind == "pie" && !has_labels) return Error{"pie chart needs x labels"};

    const std::string id = new_artifact_id();
    nlohmann::json artifact = {{"id", id},
                               {"kind", kind},
                               {"series", std::move(series)},
                               {"title", title},
                               {"type", "chart"},
                               {"unit", text_or_null(tool_text_arg(arguments, "unit", kUnitChars))},
                               {"x", std::move(labels)},
                               {"xLabel", text_or_null(tool_text_arg(arguments, "x_label", kAxisChars))},
                               {"yLabel", text_or_null(tool_text_arg(arguments, "y_label", kAxisChars))}};
    const std::string label = localized(language, "Đã vẽ biểu đồ:", "Chart:", "สร้างกราฟ:");
    // With no title the summary is just the label, because the trim removes the trailing space.
    std::string summary(trim_white_space(label + " " + title));
    return ArtifactToolOutput{std::move(summary), shown_result(id), std::move(artifact)};
}

std::optional<Result<ArtifactToolOutput>> chart_map_artifact(std::string_view tool, const nlohmann::json& arguments,
                                                             UiLanguage language) {
    // Any other tool name gives nullopt, which is distinct from an error result of these two
    // tools.
    if (tool == "show_chart") return show_chart_tool(arguments, language);
    if (tool == "show_map") return show_map_tool(arguments, language);
    return std::nullopt;
}

}  // namespace sondrel
