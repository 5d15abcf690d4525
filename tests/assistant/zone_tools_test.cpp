// The saved-zone tools against a fake backend: the zone list with its
// entries and the chat's mark, and how get_zone_conditions finds its zone
// (the chat's, or a saved one fetched by id in any of its GeoJSON forms).
#include "assistant/tools/zone_tools.hpp"

#include <gtest/gtest.h>

#include "sondrel_auth/session_test_support.hpp"

namespace sondrel {
namespace {

using nlohmann::json;
using testing::FakeAnswer;

// Signs in, then answers the zone summary, the point summary and the closure list with 404, so a
// conditions call ends with data gaps instead of failing; each test adds the answers it checks.
class ZoneToolsTest : public testing::SessionFixture {
protected:
    ZoneToolsTest() {
        sign_in(3600);
        backend.answer("POST", "/api/mobile-marine/fishing-zones/summary", FakeAnswer::json(404, "{}"));
        backend.answer("GET", "/api/sondrel/species/point-summary", FakeAnswer::json(404, "{}"));
        backend.answer("GET", "/api/sondrel/closures", FakeAnswer::json(404, "{}"));
    }

    // Builds a context with an empty stop check, so these calls are never stopped.
    DataApiContext data(UiLanguage language) { return DataApiContext{*auth, language, {}}; }

    // A triangle whose default id "z-7" is the saved id the backend answers below, so whether
    // drawn is set decides if the list marks it and if conditions use it without a fetch.
    static ZoneContext chat_zone(bool drawn, std::optional<std::string> id = std::string("z-7")) {
        return ZoneContext{std::move(id), std::string("Vùng chat"), Ring{{106, 10}, {107, 10}, {107, 11}}, drawn};
    }
};

// Sixty entries are answered: one full, one with odd types, a bare string and 57 objects with only
// an id. The list keeps the first 50, the three special entries and 47 of the others.
TEST_F(ZoneToolsTest, ListsAtMostFiftyZonesWithTheChatsMark) {
    json zones = json::array();
    zones.push_back(json::parse(R"({"id":"z-7","name":"Gò","areaKm2":120.04,"centroidLat":10.123456,
        "centroidLon":106.5,"metadata":{"note":"đáy cát"},"updatedAt":"2025-06-01","latestSummary":{"x":1}})"));
    zones.push_back(json::parse(R"({"id":42,"name":7,"latestSummary":null,"centroidLat":"10"})"));
    zones.push_back("not a zone");
    for (int i = 0; i < 57; ++i) zones.push_back({{"id", "z" + std::to_string(i)}});
    backend.answer("GET", "/api/v1/fishing-zones", FakeAnswer::json(200, json{{"result", zones}}.dump()));

    auto listed = list_fishing_zones_tool(data(UiLanguage::english), chat_zone(false));
    ASSERT_TRUE(listed.ok()) << listed.error();
    EXPECT_EQ(listed->result["count"], 50);
    EXPECT_EQ(listed->summary, "50 saved zones");
    const json& first = listed->result["zones"][0];
    // Area is cut to one decimal (120.04 to 120.0) and latitude to five (10.123456 to 10.12346);
    // 0.123456 degrees times 60 is 7.407 minutes, shown as 07.41. The note comes from metadata,
    // and has_summary is true because latestSummary is present and not null.
    EXPECT_EQ(first, (json{{"area_km2", 120.0},
                           {"attached_to_chat", true},
                           {"centre", {{"lat", 10.12346}, {"lon", 106.5}, {"position_dm", "10°07.41'N 106°30.00'E"}}},
                           {"has_summary", true},
                           {"id", "z-7"},
                           {"name", "Gò"},
                           {"note", "đáy cát"},
                           {"updated_at", "2025-06-01"}}));
    // A numeric id comes back as the string "42", a numeric name is kept as given, a null
    // latestSummary counts as no summary, and a string centroidLat gives no centre.
    const json& second = listed->result["zones"][1];
    EXPECT_EQ(second["id"], "42");
    EXPECT_EQ(second["name"], 7);
    EXPECT_EQ(second["has_summary"], false);
    EXPECT_TRUE(second["centre"].is_null());
    // An entry that is not an object is still listed, with a null id, and never matches the chat's
    // zone.
    const json& third = listed->result["zones"][2];
    EXPECT_TRUE(third["id"].is_null());
    EXPECT_EQ(third["attached_to_chat"], false);

    // A drawn chat zone marks nothing.
    auto drawn = list_fishing_zones_tool(data(UiLanguage::vietnamese), chat_zone(true));
    ASSERT_TRUE(drawn.ok());
    EXPECT_EQ(drawn->result["zones"][0]["attached_to_chat"], false);
    EXPECT_EQ(drawn->summary, "50 vùng đã lưu");
}

// No zone_id, a blank one and " z-7 " (the chat's id once trimmed) all use the chat's undrawn zone
// directly. With no species in the arguments the result lists nine.
TEST_F(ZoneToolsTest, ResolvesTheChatsZoneWithoutARequest) {
    for (const json& args : {json::object(), json{{"zone_id", "  "}}, json{{"zone_id", " z-7 "}}}) {
        auto result = zone_conditions_tool_call(data(UiLanguage::english), args, chat_zone(false), std::nullopt);
        ASSERT_TRUE(result.ok()) << result.error();
        EXPECT_EQ(result->result["zone"]["id"], "z-7") << args.dump();
        EXPECT_EQ(result->result["species"].size(), 9u);
    }
    EXPECT_TRUE(backend.requests_to("/api/v1/fishing-zones/z-7").empty());

    // Without a zone_id or a chat zone there is nothing to read, so the call fails before any data
    // request.
    auto none = zone_conditions_tool_call(data(UiLanguage::english), json::object(), std::nullopt, std::nullopt);
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error(),
              "No zone is selected. Draw a zone on the map, pick one in the fishing-zone panel, or name a saved zone.");
    // An id holding a slash is refused as invalid.
    auto bad = zone_conditions_tool_call(data(UiLanguage::english), json{{"zone_id", "a/b"}}, std::nullopt,
                                         std::nullopt);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), "Invalid zone id.");
}

TEST_F(ZoneToolsTest, FetchesASavedZoneInEveryGeoJsonForm) {
    struct Case {
        json zone;
        const char* error;  // nullptr: found
    };
    // The plain Polygon repeats its first point to close the ring; the MultiPolygon comes wrapped
    // in a Feature, and the second case sends it as a JSON string rather than an object.
    const json polygon = json::parse(R"({"type":"Polygon","coordinates":[[[106,10],[107,10],[107,11],[106,10]]]})");
    const json multi = json::parse(
        R"({"type":"Feature","geometry":{"type":"MultiPolygon","coordinates":[[[[100,5],[101,5],[101,6]]],[[[0,0],[1,0],[1,1]]]]}})");
    // Text that does not parse, a Point and a missing polygonGeoJson all give the same error; a
    // two-point ring gets the point-count error instead.
    const Case cases[] = {
        {{{"id", 17}, {"name", "A"}, {"polygonGeoJson", polygon}}, nullptr},
        {{{"id", "z-7"}, {"polygonGeoJson", multi.dump()}}, nullptr},
        {{{"id", "z-7"}, {"polygonGeoJson", "{not json"}}, "the saved zone has no polygon"},
        {{{"id", "z-7"}, {"polygonGeoJson", json::parse(R"({"type":"Point","coordinates":[1,2]})")}},
         "the saved zone has no polygon"},
        {{{"id", "z-7"}}, "the saved zone has no polygon"},
        {{{"id", "z-7"}, {"polygonGeoJson", json::parse(R"({"type":"Polygon","coordinates":[[[1,1],[2,2]]]})")}},
         "a zone needs at least 3 valid points"},
    };
    for (const Case& c : cases) {
        // Each case replaces the answer for the same path before the call.
        backend.answer("GET", "/api/v1/fishing-zones/z-7", FakeAnswer::json(200, json{{"result", c.zone}}.dump()));
        // The chat's zone is being drawn, so the same id is fetched.
        auto result = zone_conditions_tool_call(data(UiLanguage::english), json{{"zone_id", "z-7"}}, chat_zone(true),
                                                std::nullopt);
        if (c.error == nullptr) {
            ASSERT_TRUE(result.ok()) << c.zone.dump() << ": " << result.error();
            EXPECT_EQ(result->result["zone"]["saved"], true);
        } else {
            ASSERT_FALSE(result.ok()) << c.zone.dump();
            EXPECT_EQ(result.error(), c.error) << c.zone.dump();
        }
    }
    // Calling zone_from_saved directly shows that a numeric id becomes the string "17" and that a
    // MultiPolygon yields the outer ring of its first polygon.
    auto numeric = zone_from_saved(cases[0].zone);
    ASSERT_TRUE(numeric.ok());
    EXPECT_EQ(numeric->id, "17");
    auto first_polygon = zone_from_saved(cases[1].zone);
    ASSERT_TRUE(first_polygon.ok());
    EXPECT_EQ(first_polygon->ring.front(), (LonLat{100, 5}));

    // With no chat zone the id is always fetched, and an answer without a result object is
    // refused.
    backend.answer("GET", "/api/v1/fishing-zones/z-7", FakeAnswer::json(200, R"({"data":{}})"));
    auto odd = zone_conditions_tool_call(data(UiLanguage::english), json{{"zone_id", "z-7"}}, std::nullopt,
                                         std::nullopt);
    ASSERT_FALSE(odd.ok());
    EXPECT_EQ(odd.error(), "unexpected zone answer");
}

}  // namespace
}  // namespace sondrel
