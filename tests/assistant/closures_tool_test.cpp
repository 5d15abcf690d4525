// The fishing closures tool: the closure object and its localized fields,
// the geometry's box, and the tool against a fake backend on loopback.
#include "assistant/tools/closures_tool.hpp"

#include <string>

#include <gtest/gtest.h>

#include "sondrel_auth/session_test_support.hpp"

namespace sondrel {
namespace {

using nlohmann::json;
using testing::FakeAnswer;

// localized_field reads the member named with the language's suffix first and falls back to the
// English one only when the language's member is absent. Chinese has no name_zh here, so it gets
// "Zone". For Vietnamese, name_vi exists but holds a number, so the result is nullopt rather than
// "Zone". gear has no _vi member, so it falls through to gear_en. A non-object input yields
// nullopt.
TEST(LocalizedField, PicksTheLanguageThenEnglish) {
    const json p = json::parse(R"({"name_th":"เขต","name_en":"Zone","name_vi":5,"gear_en":"net"})");
    EXPECT_EQ(localized_field(p, "name", UiLanguage::thai, 200), "เขต");
    EXPECT_EQ(localized_field(p, "name", UiLanguage::simplified_chinese, 200), "Zone");
    EXPECT_EQ(localized_field(p, "name", UiLanguage::vietnamese, 200), std::nullopt);  // present but a number
    EXPECT_EQ(localized_field(p, "gear", UiLanguage::vietnamese, 200), "net");
    EXPECT_EQ(localized_field(p, "other", UiLanguage::english, 200), std::nullopt);
    EXPECT_EQ(localized_field(json::array(), "name", UiLanguage::english, 200), std::nullopt);
    const json long_name = {{"name_en", std::string(250, 'x')}};
    // The last argument caps the length. A 250-character value is cut to its first 200 characters
    // and then gets a single "…" appended.
    EXPECT_EQ(localized_field(long_name, "name", UiLanguage::english, 200), std::string(200, 'x') + "…");
}

// closure_summary always yields the same 22 keys and sets absent members to null. The season joins
// start and end month-days with an arrow and appends "(MM-DD)". The name is localized, and numbers
// such as area_km2 pass through as numbers.
TEST(ClosureSummary, HasEveryKeyAndTheSeason) {
    const json p = json::parse(R"({"id":"c1","kind":"spawning","start_month_day":"04-01","end_month_day":"06-30",
                                   "name_vi":"Cấm","country":"VN","area_km2":120.5})");
    const json s = closure_summary(p, UiLanguage::vietnamese);
    EXPECT_EQ(s.size(), 22u);
    EXPECT_EQ(s["season"], "04-01 → 06-30 (MM-DD)");
    EXPECT_EQ(s["name"], "Cấm");
    EXPECT_EQ(s["area_km2"], 120.5);
    EXPECT_TRUE(s["sea"].is_null());
    // The season needs both ends, so a null end_month_day makes the whole season null rather than
    // a half range.
    const json half = closure_summary(json::parse(R"({"start_month_day":"04-01","end_month_day":null})"),
                                      UiLanguage::english);
    EXPECT_TRUE(half["season"].is_null());
    // Even a null input keeps the full 22-key shape, with every value null.
    const json none = closure_summary(json(), UiLanguage::english);
    EXPECT_EQ(none.size(), 22u);
    for (const auto& [key, value] : none.items()) EXPECT_TRUE(value.is_null()) << key;
}

// The box is [min lon, min lat, max lon, max lat] over every ring, holes included. The second ring
// pushes the maximum longitude to 108.12345, which is kept as 108.123. The third value 5 in a
// position is ignored. A MultiPolygon spans all its polygons: lon 100..111 and lat -1..6. A
// geometry with no positions, a missing geometry, or a non-object input all give null.
TEST(FeatureBbox, CoversEveryPositionOfEveryPolygon) {
    struct Case {
        const char* feature;
        json box;
    };
    const Case cases[] = {
        {R"({"geometry":{"type":"Polygon","coordinates":[[[106,10],[107,10],[107,11],[106,10]],
            [[106.2,10.2,5],[108.12345,10.3],[106.2,10.2]]]}})",
         json::array({106.0, 10.0, 108.123, 11.0})},
        {R"({"geometry":{"type":"MultiPolygon","coordinates":[[[[100,5],[101,5],[101,6]]],[[[110,-1],[111,0],[110,0]]]]}})",
         json::array({100.0, -1.0, 111.0, 6.0})},
        {R"({"geometry":{"type":"Point"}})", nullptr},
        {R"({"geometry":{"coordinates":[]}})", nullptr},
        {R"({"properties":{}})", nullptr},
        {R"("x")", nullptr},
    };
    for (const Case& c : cases) EXPECT_EQ(feature_bbox(json::parse(c.feature)), c.box) << c.feature;
}

// Signing in happens in the constructor, so every test's tool call runs with a session against the
// fixture's fake backend.
class ClosuresToolTest : public testing::SessionFixture {
protected:
    ClosuresToolTest() { sign_in(3600); }

    // run builds the data context from the signed-in auth. It defaults to English, with no map
    // date and no map bounds, so each test passes only what it varies.
    ToolResult run(const json& args, UiLanguage language = UiLanguage::english,
                   std::optional<std::string> map_date = std::nullopt,
                   std::optional<std::array<double, 4>> bounds = std::nullopt) {
        return fishing_closures_tool(DataApiContext{*auth, language, {}}, args, map_date, bounds);
    }
    // The most recent request is read, so in a loop each case checks the query its own call
    // produced.
    std::string last_target() { return backend.requests_to("/api/sondrel/closures").back().target; }
};

// Only the exact lowercase status values are taken; "ALL" and the number 3 fall back to
// "active,upcoming" (the comma is sent as %2C). in_view needs a boolean true and map bounds
// together; with either missing, no bbox is sent and the result's in_view is false. The box is
// written with four decimals, so 110.123456 becomes 110.1235. The date follows the bbox.
TEST_F(ClosuresToolTest, StatusBoxAndDateGoIntoTheQuery) {
    backend.answer("GET", "/api/sondrel/closures", FakeAnswer::json(200, R"({"result":{"features":[]}})"));
    struct Case {
        json args;
        std::optional<std::array<double, 4>> bounds;
        const char* target;
        bool in_view;
    };
    const Case cases[] = {
        {{{"status", "all"}}, std::nullopt, "/api/sondrel/closures?status=all", false},
        {{{"status", "ALL"}}, std::nullopt, "/api/sondrel/closures?status=active%2Cupcoming", false},
        {{{"status", 3}}, std::nullopt, "/api/sondrel/closures?status=active%2Cupcoming", false},
        {{{"in_view", true}}, std::nullopt, "/api/sondrel/closures?status=active%2Cupcoming", false},
        {{{"in_view", "true"}},
         std::array<double, 4>{102.5, 6, 110.123456, 11.5},
         "/api/sondrel/closures?status=active%2Cupcoming",
         false},
        {{{"in_view", true}, {"status", "upcoming"}, {"date", "2025-06-10"}},
         std::array<double, 4>{102.5, 6, 110.123456, 11.5},
         "/api/sondrel/closures?status=upcoming&bbox=102.5000%2C6.0000%2C110.1235%2C11.5000&date=2025-06-10",
         true},
    };
    for (const Case& c : cases) {
        auto result = run(c.args, UiLanguage::english, std::nullopt, c.bounds);
        ASSERT_TRUE(result.ok()) << result.error();
        EXPECT_EQ(last_target(), c.target) << c.args.dump();
        EXPECT_EQ(result->result["in_view"], c.in_view) << c.args.dump();
    }
    // With no date argument, the map date is what goes into the query.
    ASSERT_TRUE(run(json::object(), UiLanguage::english, "2025-06-01").ok());
    EXPECT_EQ(last_target(), "/api/sondrel/closures?status=active%2Cupcoming&date=2025-06-01");
}

// Seventy-five features are served, but only 60 are listed, and count reports the 60 listed, not
// 75. A feature that is not an object still takes its slot, with a null id and bbox. The
// disclaimer is picked by language key; Thai has none, so it falls back to "en". The summary
// sentence is localized and carries the count.
TEST_F(ClosuresToolTest, ListsAtMostSixtyWithBoxesAndTheDisclaimer) {
    json features = json::array();
    for (int i = 0; i < 75; ++i) {
        features.push_back({{"properties", {{"id", "c" + std::to_string(i)}, {"name_en", "Ban"}}},
                            {"geometry", {{"coordinates", {{{106, 10}, {106.5, 10.5}}}}}}});
    }
    features[1] = json("not a feature");
    const json answer = {{"result",
                          {{"features", features},
                           {"date", "2025-06-10"},
                           {"disclaimer", {{"en", "Check the official source."}, {"vi", "Xem nguồn chính thức."}}}}}};
    backend.answer("GET", "/api/sondrel/closures", FakeAnswer::json(200, answer.dump()));
    auto vi = run(json::object(), UiLanguage::vietnamese);
    ASSERT_TRUE(vi.ok()) << vi.error();
    EXPECT_EQ(vi->result["count"], 60);
    ASSERT_EQ(vi->result["closures"].size(), 60u);
    EXPECT_EQ(vi->result["closures"][0]["bbox"], json::array({106.0, 10.0, 106.5, 10.5}));
    EXPECT_TRUE(vi->result["closures"][1]["bbox"].is_null());
    EXPECT_TRUE(vi->result["closures"][1]["id"].is_null());
    EXPECT_EQ(vi->result["date"], "2025-06-10");
    EXPECT_EQ(vi->result["disclaimer"], "Xem nguồn chính thức.");
    EXPECT_EQ(vi->result["status"], "active,upcoming");
    EXPECT_EQ(vi->summary, "60 vùng cấm khai thác");

    auto th = run(json::object(), UiLanguage::thai);
    ASSERT_TRUE(th.ok());
    EXPECT_EQ(th->result["disclaimer"], "Check the official source.");
    EXPECT_EQ(th->summary, "เขตห้ามทำประมง 60 เขต");
    auto zh = run(json::object(), UiLanguage::traditional_chinese);
    EXPECT_EQ(zh->summary, "60 處禁漁區");
}

// A 404 gets its own message that points to the point lookup. A 200 whose body lacks an array at
// result.features is "unreadable Sondrel data". A 403 with errorCode fish_insufficient maps to a
// readable message.
TEST_F(ClosuresToolTest, NotFoundAndUnreadableListsAreErrors) {
    backend.answer("GET", "/api/sondrel/closures", FakeAnswer::json(404, "{}"));
    auto missing = run(json::object());
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(),
              "This Sondrel data server has no closure list yet. A point lookup (get_fishing_conditions) still "
              "reports closures.");
    for (const char* body : {R"({"result":{"items":[]}})", R"({"result":[1]})", R"({"features":{}})"}) {
        backend.answer("GET", "/api/sondrel/closures", FakeAnswer::json(200, body));
        auto odd = run(json::object());
        ASSERT_FALSE(odd.ok()) << body;
        EXPECT_EQ(odd.error(), "unreadable Sondrel data") << body;
    }
    backend.answer("GET", "/api/sondrel/closures", FakeAnswer::json(403, R"({"errorCode":"fish_insufficient"})"));
    EXPECT_EQ(run(json::object()).error(), "Out of fish: this data cannot be read.");
}

}  // namespace
}  // namespace sondrel
