// The vessel tools over a real ais.sqlite3: the own vessel's position and
// age, and the nearby vessels with their radius, age window, own-vessel
// exclusion, order, cut and summaries.
#include "assistant/tools/vessel_tools.hpp"

#include <string>

#include <gtest/gtest.h>

#include "tool_store_fixture.hpp"

namespace sondrel {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing::utc;

// Tests use the fixture's ais store, clock, add_vessel, set_own_mmsi and exec helpers.
class VesselToolsTest : public testing::ToolStoreTest {};

// The fraction is written in groups of three digits: none for whole seconds, three for
// milliseconds (.5 becomes .500), six for microseconds and nine for nanoseconds. An input with
// "+00:00" comes back unchanged.
TEST(NearbyCutoffText, WritesZeroOffsetAndOnlyTheFractionDigitsNeeded) {
    struct Case {
        const char* time;
        const char* text;
    };
    const Case cases[] = {
        {"2025-06-10T10:00:00Z", "2025-06-10T10:00:00+00:00"},
        {"2025-06-10T10:00:00.5Z", "2025-06-10T10:00:00.500+00:00"},
        {"2025-06-10T10:00:00.123Z", "2025-06-10T10:00:00.123+00:00"},
        {"2025-06-10T10:00:00.000250Z", "2025-06-10T10:00:00.000250+00:00"},
        {"2025-06-10T10:00:00.000000007Z", "2025-06-10T10:00:00.000000007+00:00"},
        {"1999-12-31T23:59:59.999999999+00:00", "1999-12-31T23:59:59.999999999+00:00"},
    };
    for (const Case& c : cases) EXPECT_EQ(rfc3339_zero_offset_text(utc(c.time)), c.text) << c.time;
}

TEST_F(VesselToolsTest, OwnPositionWithoutAnyIsTheLocalizedAdvice) {
    // With no own-vessel position the tool fails with advice text, and each language has its own
    // text.
    auto vi = own_vessel_position_tool(ais, UiLanguage::vietnamese, clock);
    ASSERT_FALSE(vi.ok());
    EXPECT_EQ(vi.error(),
              "Chưa có vị trí AIS của tàu mình. Gán MMSI tàu mình hoặc bật nhận AIS (UDP/NMEA) trong mục Lịch sử AIS.");
    auto en = own_vessel_position_tool(ais, UiLanguage::english, clock);
    ASSERT_FALSE(en.ok());
    EXPECT_EQ(en.error(),
              "No own-vessel AIS position yet. Set the own-vessel MMSI or start AIS input (UDP/NMEA) in AIS history.");
}

// The vessel is added 5 minutes old, and position_at is 11:55. The answer has exactly 12 keys.
// position_dm uses degrees and decimal minutes: 0.0875 × 60 = 5.25' gives 10°05.25'N, and 0.675 ×
// 60 = 40.50' gives 106°40.50'E. The summary reuses that text.
TEST_F(VesselToolsTest, OwnPositionAnswersEveryKeyAndTheSummary) {
    add_vessel(574000001, 10.0875, 106.675, 5min, false, "HAI DANG 01");
    set_own_mmsi(574000001);
    auto result = own_vessel_position_tool(ais, UiLanguage::english, clock);
    ASSERT_TRUE(result.ok()) << result.error();
    const json& v = result->result;
    EXPECT_EQ(v["mmsi"], 574000001);
    EXPECT_EQ(v["name"], "HAI DANG 01");
    EXPECT_EQ(v["lat"], 10.0875);
    EXPECT_EQ(v["lon"], 106.675);
    EXPECT_EQ(v["cog_deg"], 90.0);
    EXPECT_EQ(v["sog_kn"], 6.5);
    EXPECT_EQ(v["heading_deg"], 91.0);
    EXPECT_EQ(v["nav_status"], "UnderWayUsingEngine");
    EXPECT_EQ(v["position_at"], "2025-06-10T11:55:00.000Z");
    EXPECT_EQ(v["position_dm"], "10°05.25'N 106°40.50'E");
    EXPECT_EQ(v["age_minutes"], 5.0);
    EXPECT_EQ(v["stale"], false);
    EXPECT_EQ(v.size(), 12u);
    EXPECT_EQ(result->summary, "Own vessel at 10°05.25'N 106°40.50'E");
}

// Age is rounded to one decimal before the comparison, and stale means a rounded age above 30. For
// example, 30 min 2 s is 30.03, which rounds to 30.0 and is not stale, while 30 min 4 s rounds to
// 30.1 and is stale. A future time gives a negative age and is not stale.
TEST_F(VesselToolsTest, StaleComparesTheRoundedAge) {
    struct Case {
        std::chrono::seconds age;
        double minutes;
        bool stale;
    };
    const Case cases[] = {
        {30min + 2s, 30.0, false},  // 30.03 rounds to 30.0
        {30min + 4s, 30.1, true},   // 30.07 rounds to 30.1
        {29min, 29.0, false},
        {-2min, -2.0, false},  // a position time in the future
    };
    for (const Case& c : cases) {
        add_vessel(574000001, 10, 106, c.age, true);
        auto result = own_vessel_position_tool(ais, UiLanguage::english, clock);
        ASSERT_TRUE(result.ok()) << result.error();
        EXPECT_EQ(result->result["age_minutes"], c.minutes) << c.age.count();
        EXPECT_EQ(result->result["stale"], c.stale) << c.age.count();
    }
}

// An unparseable position_at gives a null age and stale false, and the raw text is passed through
// as is.
TEST_F(VesselToolsTest, UnreadablePositionTimeGivesNoAgeAndNotStale) {
    add_vessel(574000001, 10, 106, 1min, true);
    exec(ais, "UPDATE ais_targets SET position_at = 'yesterday', last_seen_at = 'yesterday'");
    auto result = own_vessel_position_tool(ais, UiLanguage::english, clock);
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_TRUE(result->result["age_minutes"].is_null());
    EXPECT_EQ(result->result["stale"], false);
    EXPECT_EQ(result->result["position_at"], "yesterday");
}

TEST_F(VesselToolsTest, OwnPositionPassesTheStoreError) {
    // A non-numeric own_mmsi setting makes both tools fail with the store's error text.
    exec(ais, "INSERT INTO app_settings (key, value) VALUES ('own_mmsi', 'abc')");
    auto result = own_vessel_position_tool(ais, UiLanguage::english, clock);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "own MMSI setting is not a number: abc");
    auto nearby = nearby_vessels_tool(ais, UiLanguage::english, json{{"lat", 10}, {"lon", 106}}, clock);
    ASSERT_FALSE(nearby.ok());
    EXPECT_EQ(nearby.error(), "own MMSI setting is not a number: abc");
}

// Degrees of latitude for a distance in nautical miles along a meridian, as
// the haversine of the tools measures it.
double nm_north(double nm) { return nm / 3440.065 * 57.29577951308232; }

// The radius is clamped to 0.5..200 nm. 0 and 0.45 become 0.5 and find one vessel. 1000 becomes
// 200 and finds five, leaving out 201. 19.95 is used as given. A missing value, the string "100"
// or true all fall back to 20.
TEST_F(VesselToolsTest, RadiusIsClampedAndAWrongTypeUsesTheDefault) {
    // Vessels at 0.4, 0.5, 19.9, 20.1 and 199 nm north.
    const double miles[] = {0.4, 0.5, 19.9, 20.1, 199.0, 201.0};
    for (int i = 0; i < 6; ++i) add_vessel(574200000 + static_cast<std::uint32_t>(i), 10.0 + nm_north(miles[i]), 106.0);
    struct Case {
        json radius;
        double used;
        std::size_t count;
    };
    const Case cases[] = {
        {0, 0.5, 1},      {json(), 20, 3},  {"100", 20, 3}, {1000, 200, 5},
        {0.45, 0.5, 1},   {19.95, 19.95, 3}, {true, 20, 3},
    };
    for (const Case& c : cases) {
        json args = {{"lat", 10.0}, {"lon", 106.0}};
        if (!c.radius.is_null()) args["radius_nm"] = c.radius;
        auto result = nearby_vessels_tool(ais, UiLanguage::english, args, clock);
        ASSERT_TRUE(result.ok()) << result.error();
        EXPECT_EQ(result->result["radius_nm"], c.used) << c.radius.dump();
        EXPECT_EQ(result->result["count"], c.count) << c.radius.dump();
    }
}

// max_age_minutes is clamped to 1..10080 and defaults to 120; a string also gets the default. At 1
// minute only the 50 s vessel counts. At 1.5 minutes (90 s), the 50 s, 89 s and 90 s vessels
// count. At the 120-minute default, 91 s and 119 min join them. At 10080 minutes, 121 min and the
// one under seven days join too.
TEST_F(VesselToolsTest, AgeWindowIsClampedAndCutToWholeSeconds) {
    add_vessel(574300001, 10.01, 106, 50s);
    add_vessel(574300002, 10.02, 106, 89s);
    add_vessel(574300003, 10.03, 106, 91s);
    add_vessel(574300004, 10.04, 106, 119min);
    add_vessel(574300005, 10.05, 106, 121min);
    add_vessel(574300006, 10.06, 106, std::chrono::hours(24 * 7) - 1min);
    add_vessel(574300007, 10.07, 106, std::chrono::hours(24 * 7) + 1min);
    // A vessel exactly on the cutoff of 90 s is still listed.
    add_vessel(574300008, 10.08, 106, 90s);
    struct Case {
        json age;
        std::size_t count;
    };
    const Case cases[] = {
        {0, 1},        // 1 minute
        {1.5, 3},      // 90 s
        {json(), 5},   // 120 minutes
        {"30", 5},     // a text: the default
        {20000, 7},    // 10080 minutes
    };
    for (const Case& c : cases) {
        json args = {{"lat", 10.0}, {"lon", 106.0}};
        if (!c.age.is_null()) args["max_age_minutes"] = c.age;
        auto result = nearby_vessels_tool(ais, UiLanguage::english, args, clock);
        ASSERT_TRUE(result.ok()) << result.error();
        EXPECT_EQ(result->result["count"], c.count) << c.age.dump();
    }
}

// The given point is used only when lat and lon are both numbers, even a latitude of 95.
// Otherwise, including for an array, the own vessel's position is used, and with no own vessel the
// call fails.
TEST_F(VesselToolsTest, CentreIsTheGivenPointOnlyWhenBothAreNumbers) {
    auto none = nearby_vessels_tool(ais, UiLanguage::english, json{{"lat", 10.0}}, clock);
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error(), "no own-vessel position; pass lat/lon");

    add_vessel(574000001, 11.0, 107.0, 1min, true);
    for (const json& args : {json{{"lat", 10.0}}, json{{"lat", 10.0}, {"lon", "106"}}, json::object(), json::array()}) {
        auto result = nearby_vessels_tool(ais, UiLanguage::english, args, clock);
        ASSERT_TRUE(result.ok()) << result.error();
        EXPECT_EQ(result->result["center"], (json{{"lat", 11.0}, {"lon", 107.0}})) << args.dump();
    }
    auto given = nearby_vessels_tool(ais, UiLanguage::english, json{{"lat", 95.0}, {"lon", 106}}, clock);
    ASSERT_TRUE(given.ok()) << given.error();
    EXPECT_EQ(given->result["center"], (json{{"lat", 95.0}, {"lon", 106.0}}));
}

TEST_F(VesselToolsTest, OwnVesselIsNeverListed) {
    // A vessel marked own and the vessel whose MMSI is in the setting are both left out.
    add_vessel(574000001, 10.01, 106, 1min, true);   // marked own
    add_vessel(574000002, 10.02, 106, 1min, false);  // the own MMSI setting
    add_vessel(574000003, 10.03, 106, 1min, false);
    set_own_mmsi(574000002);
    auto result = nearby_vessels_tool(ais, UiLanguage::english, json{{"lat", 10.0}, {"lon", 106.0}}, clock);
    ASSERT_TRUE(result.ok()) << result.error();
    ASSERT_EQ(result->result["count"], 1);
    EXPECT_EQ(result->result["vessels"][0]["mmsi"], 574000003);
}

TEST_F(VesselToolsTest, NearestThirtyInDistanceOrderWithTheirKeys) {
    // Added farthest first, so the store's newest-first order is not the answer.
    for (int i = 45; i >= 1; --i) add_vessel(574100000 + static_cast<std::uint32_t>(i), 10.0 + nm_north(0.4 * i), 106.0,
                                             std::chrono::seconds(i));
    // All 45 vessels are within the default 20 nm, since 0.4 × 45 = 18. The list is sorted by
    // distance and cut to the nearest 30, and count and the summary report the cut size. Each
    // vessel has 11 keys, a null name and no heading.
    auto result = nearby_vessels_tool(ais, UiLanguage::english, json{{"lat", 10.0}, {"lon", 106.0}}, clock);
    ASSERT_TRUE(result.ok()) << result.error();
    ASSERT_EQ(result->result["count"], 30);
    const json& vessels = result->result["vessels"];
    ASSERT_EQ(vessels.size(), 30u);
    for (int i = 0; i < 30; ++i) EXPECT_EQ(vessels[i]["mmsi"], 574100000 + i + 1);
    EXPECT_EQ(result->summary, "30 vessels within 20 nm");
    const json& first = vessels[0];
    EXPECT_EQ(first["bearing_deg"], 0.0);
    EXPECT_EQ(first["bearing_name"], "N");
    EXPECT_EQ(first["distance_nm"], 0.4);
    EXPECT_EQ(first["ship_class"], "class_a");
    EXPECT_EQ(first["cog_deg"], 90.0);
    EXPECT_EQ(first["sog_kn"], 6.5);
    EXPECT_TRUE(first["name"].is_null());
    EXPECT_EQ(first.size(), 11u);
    EXPECT_FALSE(first.contains("heading_deg"));
}

TEST_F(VesselToolsTest, EqualDistancesKeepTheNewestFirstOrder) {
    // The two vessels at 10.1 are equally far. The tie keeps the store's newest-first order, so
    // the 1-minute report comes before the 3-minute one, and the vessel at 10.2 comes last.
    add_vessel(574000011, 10.1, 106.0, 3min);
    add_vessel(574000012, 10.1, 106.0, 1min);
    add_vessel(574000013, 10.2, 106.0, 2min);
    auto result = nearby_vessels_tool(ais, UiLanguage::english, json{{"lat", 10.0}, {"lon", 106.0}}, clock);
    ASSERT_TRUE(result.ok()) << result.error();
    const json& vessels = result->result["vessels"];
    ASSERT_EQ(vessels.size(), 3u);
    // Two vessels at one place: the newer report first.
    EXPECT_EQ(vessels[0]["mmsi"], 574000012);
    EXPECT_EQ(vessels[1]["mmsi"], 574000011);
    EXPECT_EQ(vessels[2]["mmsi"], 574000013);
}

TEST_F(VesselToolsTest, BearingAndDistanceRoundAsPeopleRound) {
    // 359.6° from the centre: slightly west of north.
    const double lat = 10.0 + nm_north(5.0);
    const double lon = 106.0 - 0.0006;
    add_vessel(574000021, lat, lon);
    add_vessel(574000022, 10.0 + nm_north(1.234567), 106.0);
    auto result = nearby_vessels_tool(ais, UiLanguage::vietnamese, json{{"lat", 10.0}, {"lon", 106.0}}, clock);
    ASSERT_TRUE(result.ok()) << result.error();
    const json& vessels = result->result["vessels"];
    ASSERT_EQ(vessels.size(), 2u);
    // 1.234567 nm rounds to two decimals, 1.23, and this nearer vessel comes first. The summary
    // shows the default 20 radius in Vietnamese.
    EXPECT_EQ(vessels[0]["distance_nm"], 1.23);
    EXPECT_EQ(vessels[0]["bearing_name"], "Bắc");
    EXPECT_EQ(vessels[1]["bearing_deg"], 360.0);
    EXPECT_EQ(vessels[1]["bearing_name"], "Bắc");
    EXPECT_EQ(result->summary, "2 tàu trong 20 hl");
}

TEST_F(VesselToolsTest, SummaryInEveryLanguage) {
    // Each language has its own summary. The radius prints as 0.5, and English keeps the plural
    // "vessels" even for one.
    add_vessel(574000031, 10.0 + nm_north(0.25), 106);
    struct Case {
        UiLanguage language;
        const char* summary;
    };
    const Case cases[] = {
        {UiLanguage::vietnamese, "1 tàu trong 0.5 hl"},
        {UiLanguage::english, "1 vessels within 0.5 nm"},
        {UiLanguage::thai, "พบเรือ 1 ลำในระยะ 0.5 ไมล์ทะเล"},
        {UiLanguage::simplified_chinese, "0.5 海里 内有 1 艘船"},
        {UiLanguage::traditional_chinese, "0.5 海里 內有 1 艘船"},
    };
    for (const Case& c : cases) {
        auto result = nearby_vessels_tool(ais, c.language, json{{"lat", 10.0}, {"lon", 106.0}, {"radius_nm", 0.5}},
                                          clock);
        ASSERT_TRUE(result.ok()) << result.error();
        EXPECT_EQ(result->summary, c.summary);
    }
}

}  // namespace
}  // namespace sondrel
