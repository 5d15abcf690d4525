// Chart and mini-map cards: what is cut, skipped or refused in the model's
// description, the order of the chart checks, the artifact's keys and
// summaries, and identifiers that stay unique across threads.
#include "assistant/tools/chart_map_artifacts.hpp"

#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "assistant/tools/artifact_id.hpp"

namespace sondrel {
namespace {

using nlohmann::json;

// Builds a point with coordinates alone, so the tool fills in its kind and label.
json point(double lat, double lon) { return {{"lat", lat}, {"lon", lon}}; }

// Ids are a letter (a for artifacts, p for proposals), thirteen digits, a hyphen and a counter.
TEST(ArtifactId, HasItsFormAndIsUniqueAcrossThreads) {
    const std::regex form("a[0-9]{13}-[0-9]+");
    EXPECT_TRUE(std::regex_match(new_artifact_id(), form));
    EXPECT_TRUE(std::regex_match(new_proposal_id(), std::regex("p[0-9]{13}-[0-9]+")));

    constexpr int kPerThread = 5000;
    std::vector<std::string> first, second;
    std::thread a([&] {
        for (int i = 0; i < kPerThread; ++i) first.push_back(new_artifact_id());
    });
    // This thread alternates proposal and artifact ids, so the check below also shows both kinds
    // draw from one counter.
    std::thread b([&] {
        for (int i = 0; i < kPerThread; ++i) second.push_back(i % 2 ? new_proposal_id() : new_artifact_id());
    });
    a.join();
    b.join();
    // The counter part alone is unique: the same millisecond cannot repeat an id.
    std::set<std::string> counters;
    for (const auto* list : {&first, &second}) {
        for (const std::string& id : *list) counters.insert(id.substr(id.find('-') + 1));
    }
    // Only the part after the first hyphen, the counter, is kept; 2 × 5000 distinct counters mean
    // no two ids from either thread or either kind share one.
    EXPECT_EQ(counters.size(), 2u * kPerThread);
}

TEST(ShowMap, BuildsTheArtifactWithItsKeys) {
    const json args = json::parse(R"({
        "title": "  Tàu quanh đây  ",
        "points": [{"lat": 10.5, "lon": 106.5, "kind": "own", "label": "  Tàu mình  "},
                   {"lat": 10.6, "lon": 106.6, "kind": "Vessel"},
                   {"lat": 91, "lon": 106}],
        "lines": [{"coords": [[106.5, 10.2, 5], [106.6, 10.3]], "label": "tuyến"}]})");
    // The title and the own point's label are trimmed and the unknown kind Vessel becomes point. A
    // missing label becomes null, the point at latitude 91 is dropped, and a coordinate's third
    // value is cut off.
    auto made = show_map_tool(args, UiLanguage::english);
    ASSERT_TRUE(made.ok()) << made.error();
    const json& artifact = made->artifact;
    const std::string id = artifact["id"];
    EXPECT_EQ(artifact, (json{{"id", id},
                              {"lines", {{{"coords", {{106.5, 10.2}, {106.6, 10.3}}}, {"label", "tuyến"}}}},
                              {"points",
                               {{{"kind", "own"}, {"label", "Tàu mình"}, {"lat", 10.5}, {"lon", 106.5}},
                                {{"kind", "point"}, {"label", nullptr}, {"lat", 10.6}, {"lon", 106.6}}}},
                              {"title", "Tàu quanh đây"},
                              {"type", "map"}}));
    EXPECT_EQ(made->result, (json{{"artifact_id", id}, {"shown", true}}));
    // The summary counts the points kept, two of the three given.
    EXPECT_EQ(made->summary, "Map with 2 points");
    // The dump opens with a brace, so "id" at offset 1 shows it is the first key written.
    EXPECT_EQ(artifact.dump().find("\"id\""), 1u);  // keys in byte order
}

// The 200-entry limit is applied to the raw list first. That list holds only the invalid points,
// so the 100 valid ones behind them are never seen and the map has nothing to draw.
TEST(ShowMap, ListsAreCutBeforeEntriesAreSkipped) {
    json points = json::array();
    for (int i = 0; i < 200; ++i) points.push_back(point(95, 106));  // invalid
    for (int i = 0; i < 100; ++i) points.push_back(point(10, 106));  // valid, past the cut
    auto none = show_map_tool(json{{"points", points}}, UiLanguage::english);
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error(), "map needs at least one valid point or line");

    json many = json::array();
    for (int i = 0; i < 300; ++i) many.push_back(point(10, 100 + i * 0.1));
    // Of 300 valid points the first 200 are kept, and the summary uses the Vietnamese wording.
    auto cut = show_map_tool(json{{"points", many}}, UiLanguage::vietnamese);
    ASSERT_TRUE(cut.ok()) << cut.error();
    EXPECT_EQ(cut->artifact["points"].size(), 200u);
    EXPECT_EQ(cut->summary, "Đã tạo bản đồ 200 điểm");

    json coords = json::array();
    for (int i = 0; i < 600; ++i) coords.push_back({106 + i * 0.001, 10});
    json lines = json::array();
    for (int i = 0; i < 25; ++i) lines.push_back({{"coords", coords}});
    // Lines are cut to 20 and each line's coordinates to 500. The summary counts points alone, so
    // a map of lines reads 0 points.
    auto long_lines = show_map_tool(json{{"lines", lines}}, UiLanguage::english);
    ASSERT_TRUE(long_lines.ok()) << long_lines.error();
    EXPECT_EQ(long_lines->artifact["lines"].size(), 20u);
    EXPECT_EQ(long_lines->artifact["lines"][0]["coords"].size(), 500u);
    EXPECT_EQ(long_lines->summary, "Map with 0 points");
}

// A line is kept only with at least two valid [lon, lat] pairs. A longitude past 180, a latitude
// past 90, a number given as a string or a one-value pair spoils the second pair. The bounds -180
// and -90 pass, values past the second are ignored, and coords that are not an array draw nothing.
TEST(ShowMap, LinesNeedTwoValidPairs) {
    struct Case {
        json coords;
        bool drawn;
    };
    const Case cases[] = {
        {json::parse("[[106,10],[200,10]]"), false},
        {json::parse("[[106,10],[107,91]]"), false},
        {json::parse("[[106,10],[\"107\",11]]"), false},
        {json::parse("[[106,10],[107]]"), false},
        {json::parse("[[106,10],[-180,-90]]"), true},
        {json::parse("[[106,10],[107,11,3,4]]"), true},
        {json("106,10;107,11"), false},
    };
    for (const Case& c : cases) {
        // The extra point keeps the call successful even when the line is dropped, so only the
        // line count is compared.
        auto made = show_map_tool(json{{"lines", {{{"coords", c.coords}}}}, {"points", {point(1, 1)}}},
                                  UiLanguage::english);
        ASSERT_TRUE(made.ok()) << made.error();
        EXPECT_EQ(made->artifact["lines"].size(), c.drawn ? 1u : 0u) << c.coords.dump();
    }
}

// Each language fills its own template with the point count; the English one does not change with
// the number.
TEST(ShowMap, SummaryInEveryLanguage) {
    const std::pair<UiLanguage, const char*> cases[] = {
        {UiLanguage::vietnamese, "Đã tạo bản đồ 1 điểm"},  {UiLanguage::english, "Map with 1 points"},
        {UiLanguage::thai, "สร้างแผนที่ 1 จุด"},              {UiLanguage::simplified_chinese, "已生成 1 个点的地图"},
        {UiLanguage::traditional_chinese, "已產生 1 個點的地圖"},
    };
    for (const auto& [language, summary] : cases) {
        auto made = show_map_tool(json{{"points", {point(1, 1)}}}, language);
        ASSERT_TRUE(made.ok()) << made.error();
        EXPECT_EQ(made->summary, summary);
    }
}

TEST(ShowChart, BuildsTheArtifactWithItsKeys) {
    const json args = json::parse(R"({
        "kind": "line", "title": "Nhiệt độ", "x": ["T2", 3, null, "0123456789012345678901234567890123456789XYZ"],
        "series": [{"name": " SST ", "data": [28.5, "12", null, 29]}],
        "x_label": "ngày", "y_label": "  °C ", "unit": "°C"})");
    // The x labels become strings, with null as empty and the long label cut to 40 characters.
    // Data keeps numbers as doubles and turns the string and the null into null. Name and y label
    // are trimmed, and x_label and y_label are written as xLabel and yLabel.
    auto made = show_chart_tool(args, UiLanguage::vietnamese);
    ASSERT_TRUE(made.ok()) << made.error();
    const std::string id = made->artifact["id"];
    EXPECT_EQ(made->artifact,
              (json{{"id", id},
                    {"kind", "line"},
                    {"series", {{{"data", {28.5, nullptr, nullptr, 29.0}}, {"name", "SST"}}}},
                    {"title", "Nhiệt độ"},
                    {"type", "chart"},
                    {"unit", "°C"},
                    {"x", {"T2", "3", "", "0123456789012345678901234567890123456789"}},
                    {"xLabel", "ngày"},
                    {"yLabel", "°C"}}));
    EXPECT_EQ(made->result, (json{{"artifact_id", id}, {"shown", true}}));
    // The Vietnamese summary is its label followed by the title.
    EXPECT_EQ(made->summary, "Đã vẽ biểu đồ: Nhiệt độ");
}

// The checks run in this order: kind, then x length against each series that has data, then at
// least one series with data, then pie needing x labels. A kind that is not a string passes, while
// a string kind is matched exactly, so Bar fails. An empty x counts as no x at all.
TEST(ShowChart, ChecksInOrder) {
    struct Case {
        json args;
        const char* error;  // nullptr: made
    };
    const json one = json::parse(R"([{"data":[1,2,3,4]}])");
    const Case cases[] = {
        {{{"series", one}}, nullptr},  // no kind: bar, no x needed
        {{{"kind", 5}, {"series", one}}, nullptr},
        {{{"kind", "donut"}, {"series", one}}, "unsupported chart kind donut"},
        {{{"kind", "Bar"}, {"series", one}}, "unsupported chart kind Bar"},
        {{{"kind", "donut"}}, "unsupported chart kind donut"},  // the kind before the series
        {{{"x", {"a", "b", "c"}}, {"series", one}}, "series data has 4 values but x has 3"},
        {{{"x", json::array()}, {"series", one}}, nullptr},
        {{{"kind", "pie"}, {"series", one}}, "pie chart needs x labels"},
        {{{"kind", "pie"}, {"x", json::array()}, {"series", one}}, "pie chart needs x labels"},
        {{{"kind", "pie"}, {"x", {"a", "b", "c", "d"}}, {"series", one}}, nullptr},
        // A mismatch fails before the empty-series and pie checks.
        {{{"kind", "pie"}, {"x", {"a"}}, {"series", json::parse(R"([{"data":[]},{"data":[1,2]}])")}},
         "series data has 2 values but x has 1"},
        {{{"series", json::parse(R"([{"data":[]},{"data":"1,2"},{"name":"x"}])")}},
         "chart needs at least one series with data"},
        {{{"kind", "pie"}}, "chart needs at least one series with data"},
        {json::array(), "chart needs at least one series with data"},
    };
    // A null error means the call must succeed; otherwise the exact message is compared.
    for (const Case& c : cases) {
        auto made = show_chart_tool(c.args, UiLanguage::english);
        if (c.error == nullptr) {
            EXPECT_TRUE(made.ok()) << c.args.dump() << ": " << made.error();
        } else {
            ASSERT_FALSE(made.ok()) << c.args.dump();
            EXPECT_EQ(made.error(), c.error) << c.args.dump();
        }
    }
}

TEST(ShowChart, ListsAreCut) {
    json data = json::array();
    for (int i = 0; i < 450; ++i) data.push_back(i);
    json x = json::array();
    for (int i = 0; i < 450; ++i) x.push_back(std::to_string(i));
    json series = json::array();
    for (int i = 0; i < 9; ++i) series.push_back({{"name", "s" + std::to_string(i)}, {"data", data}});
    // The 450 x labels and the 450 values of each series are cut to 400, and nine series to the
    // first eight, kept in order so the last is s7.
    auto made = show_chart_tool(json{{"x", x}, {"series", series}}, UiLanguage::english);
    ASSERT_TRUE(made.ok()) << made.error();
    EXPECT_EQ(made->artifact["x"].size(), 400u);
    ASSERT_EQ(made->artifact["series"].size(), 8u);
    EXPECT_EQ(made->artifact["series"][7]["name"], "s7");
    EXPECT_EQ(made->artifact["series"][0]["data"].size(), 400u);
}

TEST(ShowChart, UntitledChartIsSummarisedAsTheLabelAlone) {
    // With no title, the artifact holds an empty title and the summary is the bare label with its
    // colon. An absent unit and x label are null.
    auto made = show_chart_tool(json{{"series", {{{"data", {1}}}}}}, UiLanguage::english);
    ASSERT_TRUE(made.ok()) << made.error();
    EXPECT_EQ(made->summary, "Chart:");
    EXPECT_EQ(made->artifact["title"], "");
    EXPECT_TRUE(made->artifact["unit"].is_null());
    EXPECT_TRUE(made->artifact["xLabel"].is_null());
    auto thai = show_chart_tool(json{{"title", "ปลา"}, {"series", {{{"data", {1}}}}}}, UiLanguage::thai);
    ASSERT_TRUE(thai.ok()) << thai.error();
    EXPECT_EQ(thai->summary, "สร้างกราฟ: ปลา");
}

TEST(ChartMapArtifact, AnswersOnlyForItsOwnTools) {
    // The same arguments carry both points and series, so each tool reads only its own keys. A
    // name other than show_chart or show_map gets no answer at all rather than an error.
    const json args = {{"points", {point(1, 1)}}, {"series", {{{"data", {1}}}}}};
    auto chart = chart_map_artifact("show_chart", args, UiLanguage::english);
    ASSERT_TRUE(chart.has_value());
    EXPECT_EQ((*chart)->artifact["type"], "chart");
    auto map = chart_map_artifact("show_map", args, UiLanguage::english);
    ASSERT_TRUE(map.has_value());
    EXPECT_EQ((*map)->artifact["type"], "map");
    EXPECT_FALSE(chart_map_artifact("show_on_map", args, UiLanguage::english).has_value());
}

}  // namespace
}  // namespace sondrel
