// The fishing conditions tool: the shared date and species readers, the
// result built from answers of every shape, and the tool against a fake
// backend on loopback with a real AIS store for the own position.
#include "assistant/tools/conditions_tool.hpp"

#include <string>

#include <gtest/gtest.h>

#include "assistant/tools/data_tool_args.hpp"
#include "sondrel_auth/session_test_support.hpp"
#include "store/ais_queries.hpp"
#include "store/ais_upsert.hpp"
#include "support/temp_dir.hpp"
#include "time/utc_time.hpp"

namespace sondrel {
namespace {

using nlohmann::json;
using testing::FakeAnswer;

// A string date argument decides the result even when it is invalid: 2025-02-29 is not a leap day
// and 2024-6-1 is not zero-padded, and both give nullopt instead of the map date. A non-string
// date such as 20250601 is ignored, so the map date is used. A null date paired with a map date
// that is not plain YYYY-MM-DD gives nothing. A non-object argument with no map date gives
// nothing.
TEST(ToolDateArg, TheArgumentWinsEvenWhenInvalid) {
    struct Case {
        json args;
        std::optional<std::string> map_date;
        std::optional<std::string> date;
    };
    const Case cases[] = {
        {{{"date", "2024-02-29"}}, std::nullopt, "2024-02-29"},
        {{{"date", "2025-02-29"}}, "2025-06-01", std::nullopt},
        {{{"date", "2024-6-1"}}, "2025-06-01", std::nullopt},
        {json::object(), "2025-06-01", "2025-06-01"},
        {{{"date", 20250601}}, "2025-06-01", "2025-06-01"},
        {{{"date", nullptr}}, "2025-06-01T00:00", std::nullopt},
        {json::array(), std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(tool_date_arg(c.args, c.map_date), c.date) << c.args.dump();
}

// Invalid ids are dropped first ("ca thu" with a space, and 7). A repeat is dropped only when it
// equals the id kept just before it. In the first list, the second "ca_thu" follows a kept
// "ca_thu" once "ca thu" is gone, so it is dropped; the last one follows "muc_noi", so it stays. A
// string instead of an array gives nothing.
TEST(ToolSpeciesIdsArg, KeepsValidIdsAndDropsOnlyDirectRepeats) {
    EXPECT_EQ(tool_species_ids_arg(json::parse(R"({"species_ids":["ca_thu","ca thu","ca_thu","muc_noi",7,"ca_thu"]})")),
              (std::vector<std::string>{"ca_thu", "muc_noi", "ca_thu"}));
    EXPECT_EQ(tool_species_ids_arg(json::parse(R"({"species_ids":["a","a","b","a"]})")),
              (std::vector<std::string>{"a", "b", "a"}));
    EXPECT_TRUE(tool_species_ids_arg(json::parse(R"({"species_ids":"ca_thu"})")).empty());
    // The id length limit is 59 characters; at 60 an id is rejected. Accented letters and hyphens
    // are rejected too.
    EXPECT_TRUE(is_valid_species_id(std::string(59, 'x')));
    EXPECT_FALSE(is_valid_species_id(std::string(60, 'x')));
    EXPECT_FALSE(is_valid_species_id("cá"));
    EXPECT_FALSE(is_valid_species_id("ca-thu"));
}

// One answer mixes complete, partial, mistyped and non-object entries, so each fallback of the
// result builder is reached from the same data.
const json kAnswer = json::parse(R"({
  "species": [
    {"species_id":"ca_thu","name_vi":"Cá thu","name_en":"Mackerel","verdict":"good","can_fish_now":true,
     "confidence_pct":71,"available_in_region":true,"protected_by_active_closure":false,"nearest_hotspot":{"km":4},
     "habitat":{"matched":true,"resolved_date":"2025-06-09","score":80,"sst_c":29.1,"extra":1},
     "probability":{"matched":true,"level":"high","label":"Cao","distance_km":2,"score_mean":0.7,"x":0}},
    {"species_id":"muc","name_vi":"Mực","habitat":{"matched":false,"resolved_date":"2025-06-08"},
     "probability":null},
    {"species_id":"ca_ngu","name_en":"","name_vi":"Cá ngừ"},
    "not an object"
  ],
  "environment": {"items": [
    {"success":true,"layer_id":"sst","value":29.3,"unit":"°C","detected_date":"2025-06-09"},
    {"success":true,"layer_id":"chl","value":null},
    {"success":false,"layer_id":"waves","value":1.2},
    {"success":"true","layer_id":"sal","value":33}
  ]},
  "closures": {"active": [
    {"id":"c1","name_vi":"Cấm mùa sinh sản","name_en":"Spawning ban","window_end":"2025-07-31",
     "exempt_gears_en":["handline"],"protected_species_ids":["muc"],"precision":"polygon","legal_source_url":"u"},
    {"id":"c2","name_vi":null,"name_en":"Reef"},
    5
  ]},
  "summary": {"headline_vi":"Tốt cho cá thu","headline_en":"Good for mackerel","recommended_species_ids":["ca_thu"],
              "closure_warning_vi":"Có vùng cấm"}
})");

// Each species is rebuilt with fixed keys. habitat becomes best_habitat_nearby with nine keys,
// dropping "extra", and its resolved_date becomes data_date. probability becomes probability_zone
// with four keys, dropping "x". Environment keeps only items whose success is boolean true and
// whose value is not null, so chl (null value), waves (success false) and sal (success "true") all
// vanish. window_end becomes until, and exempt_gears_en becomes exempt_gears.
TEST(FishingConditionsResult, ReadsEveryMemberInTheLanguage) {
    const json vi = fishing_conditions_result(kAnswer, "2025-06-10", UiLanguage::vietnamese, 10.5, 106.25);
    ASSERT_EQ(vi["species"].size(), 4u);
    EXPECT_EQ(vi["species"][0], (json{{"available_in_region", true},
                                      {"best_habitat_nearby",
                                       {{"chl_mg_m3", nullptr}, {"class", nullptr}, {"core", nullptr},
                                        {"current_speed_ms", nullptr}, {"depth_m", nullptr}, {"distance_km", nullptr},
                                        {"salinity_psu", nullptr}, {"score", 80}, {"sst_c", 29.1}}},
                                      {"can_fish_now", true},
                                      {"confidence_pct", 71},
                                      {"data_date", "2025-06-09"},
                                      {"name", "Cá thu"},
                                      {"nearest_hotspot", {{"km", 4}}},
                                      {"probability_zone",
                                       {{"distance_km", 2}, {"label", "Cao"}, {"level", "high"}, {"score_mean", 0.7}}},
                                      {"protected_by_active_closure", false},
                                      {"species_id", "ca_thu"},
                                      {"verdict", "good"}}));
    // A habitat that did not match still dates the data.
    EXPECT_TRUE(vi["species"][1]["best_habitat_nearby"].is_null());
    EXPECT_EQ(vi["species"][1]["data_date"], "2025-06-08");
    EXPECT_TRUE(vi["species"][1]["probability_zone"].is_null());
    // A species entry that is not an object still yields its keys, all null.
    for (const auto& [key, value] : vi["species"][3].items()) EXPECT_TRUE(value.is_null()) << key;

    EXPECT_EQ(vi["environment"], (json{{{"date", "2025-06-09"}, {"layer", "sst"}, {"unit", "°C"}, {"value", 29.3}}}));
    ASSERT_EQ(vi["active_closures"].size(), 3u);
    EXPECT_EQ(vi["active_closures"][0],
              (json{{"exempt_gears", {"handline"}}, {"id", "c1"}, {"legal_source_url", "u"}, {"name", "Cấm mùa sinh sản"},
                    {"precision", "polygon"}, {"protected_species_ids", {"muc"}}, {"until", "2025-07-31"}}));
    EXPECT_TRUE(vi["active_closures"][1]["name"].is_null());  // a null name of the language counts
    EXPECT_TRUE(vi["active_closures"][2]["id"].is_null());
    EXPECT_EQ(vi["headline"], "Tốt cho cá thu");
    EXPECT_EQ(vi["closure_warning"], "Có vùng cấm");
    EXPECT_EQ(vi["recommended_species_ids"], json::array({"ca_thu"}));
    EXPECT_EQ(vi["requested_date"], "2025-06-10");
    // position_dm turns decimal parts into minutes: 0.5° becomes 30.00' and 0.25° becomes 15.00'.
    EXPECT_EQ(vi["point"], (json{{"lat", 10.5}, {"lon", 106.25}, {"position_dm", "10°30.00'N 106°15.00'E"}}));
}

TEST(FishingConditionsResult, NamesAndHeadlineFallBackAsThePartSays) {
    const json th = fishing_conditions_result(kAnswer, std::nullopt, UiLanguage::thai, 0, 0);
    EXPECT_EQ(th["species"][0]["name"], "Mackerel");  // no name_th: name_en
    EXPECT_EQ(th["species"][1]["name"], "Mực");       // only name_vi
    EXPECT_EQ(th["headline"], "Good for mackerel");   // English fallback
    EXPECT_TRUE(th["closure_warning"].is_null());     // no fallback
    EXPECT_EQ(th["active_closures"][1]["name"], "Reef");
    EXPECT_TRUE(th["requested_date"].is_null());

    const json en = fishing_conditions_result(kAnswer, std::nullopt, UiLanguage::traditional_chinese, 0, 0);
    EXPECT_EQ(en["species"][2]["name"], "");  // an empty name_en is still the name_en member
    EXPECT_EQ(en["headline"], "Good for mackerel");

    // A non-object answer, or members of the wrong type, still give the full nine keys, with empty
    // arrays for the lists and a null headline.
    for (const json& odd : {json(), json::array(), json("x"), json::parse(R"({"species":{},"summary":[]})")}) {
        const json r = fishing_conditions_result(odd, std::nullopt, UiLanguage::english, 1, 2);
        EXPECT_EQ(r["species"], json::array()) << odd.dump();
        EXPECT_EQ(r["environment"], json::array());
        EXPECT_EQ(r["active_closures"], json::array());
        EXPECT_TRUE(r["headline"].is_null());
        EXPECT_EQ(r.size(), 9u);
    }
}

// A real AIS store is opened in a temporary directory. dir is declared before ais, so the store is
// destroyed before the directory.
class ConditionsToolTest : public testing::SessionFixture {
protected:
    ConditionsToolTest() {
        sign_in(3600);
        auto opened = open_ais_store(dir.file("ais.sqlite3"));
        EXPECT_TRUE(opened.ok());
        ais = std::move(opened).value();
    }

    // The report is flagged as the own vessel and stamped with the current time. This is the
    // position the tool uses when the arguments give no usable point.
    void set_own_position(double lat, double lon) {
        TargetReport report;
        report.mmsi = 574000001;
        report.lat = lat;
        report.lon = lon;
        report.ship_class = "class_a";
        report.is_own = true;
        report.last_seen_at = system_clock_now();
        ASSERT_TRUE(upsert_target(ais, report).ok());
    }

    ToolResult run(const json& args, UiLanguage language = UiLanguage::english,
                   std::optional<std::string> map_date = std::nullopt) {
        return fishing_conditions_tool(ais, DataApiContext{*auth, language, {}}, args, map_date);
    }

    // An empty string stands for "no request yet", so callers can search it without checking the
    // list first.
    std::string last_target() {
        const auto requests = backend.requests_to("/api/sondrel/species/point-summary");
        return requests.empty() ? "" : requests.back().target;
    }

    testing::TempDir dir;
    AisStore ais;
};

// With no point and no own position, the tool fails before calling the server. Coordinates go out
// with five decimals, includeEnvironment is always true, and the language code follows the UI
// language. use_own_position takes the own vessel over the given lat and lon. The range ends 90
// and -180 are accepted, the map date becomes time=, and species ids are joined with an encoded
// comma.
TEST_F(ConditionsToolTest, PointComesFromTheArgumentsOrTheOwnVessel) {
    backend.answer("GET", "/api/sondrel/species/point-summary", FakeAnswer::json(200, R"({"result":{}})"));
    auto none = run(json::object());
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error(),
              "No own-vessel AIS position yet. Set the own-vessel MMSI or start AIS input (UDP/NMEA) in AIS history.");

    set_own_position(10.5, 106.5);
    ASSERT_TRUE(run(json::object()).ok());
    EXPECT_EQ(last_target(),
              "/api/sondrel/species/point-summary?lat=10.50000&lon=106.50000&language=en&includeEnvironment=true");
    ASSERT_TRUE(run(json{{"lat", 9}, {"lon", 105}, {"use_own_position", true}}).ok());
    EXPECT_NE(last_target().find("lat=10.50000"), std::string::npos);
    ASSERT_TRUE(run(json{{"lat", 90}, {"lon", -180}, {"species_ids", {"ca_thu", "muc_noi"}}},
                    UiLanguage::vietnamese, "2025-06-01")
                    .ok());
    EXPECT_EQ(last_target(),
              "/api/sondrel/species/point-summary?lat=90.00000&lon=-180.00000&language=vi&includeEnvironment=true&"
              "time=2025-06-01&speciesIds=ca_thu%2Cmuc_noi");
}

// Out-of-range coordinates fail with a localized message before any request is sent. Unlike the
// closures tool, a 404 here is a plain "Sondrel API 404". A 402 with plan_feature_required gets
// the plan message.
TEST_F(ConditionsToolTest, OutOfRangeAndServerFailuresEndTheTool) {
    auto far = run(json{{"lat", 91}, {"lon", 106}});
    ASSERT_FALSE(far.ok());
    EXPECT_EQ(far.error(), "Invalid coordinates");
    auto vi = run(json{{"lat", 10}, {"lon", 181}}, UiLanguage::vietnamese);
    ASSERT_FALSE(vi.ok());
    EXPECT_EQ(vi.error(), "Tọa độ không hợp lệ");
    EXPECT_TRUE(backend.requests_to("/api/sondrel/species/point-summary").empty());

    backend.answer("GET", "/api/sondrel/species/point-summary", FakeAnswer::json(404, "{}"));
    auto missing = run(json{{"lat", 10}, {"lon", 106}});
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "Sondrel API 404");
    backend.answer("GET", "/api/sondrel/species/point-summary",
                   FakeAnswer::json(402, R"({"errorCode":"plan_feature_required"})"));
    auto plan = run(json{{"lat", 10}, {"lon", 106}});
    ASSERT_FALSE(plan.ok());
    EXPECT_EQ(plan.error(), "The current plan does not include this data.");
}

// The summary uses only the headline in the UI language. Thai has no headline_th, so it gets fixed
// Thai wording, while the result's headline still falls back to English. An invalid date argument
// also blocks the map date, so no time= is sent and requested_date is null.
TEST_F(ConditionsToolTest, SummaryIsTheHeadlineOfTheLanguageWithoutFallback) {
    backend.answer("GET", "/api/sondrel/species/point-summary",
                   FakeAnswer::json(200, json{{"result", kAnswer}}.dump()));
    auto vi = run(json{{"lat", 10}, {"lon", 106}}, UiLanguage::vietnamese);
    ASSERT_TRUE(vi.ok()) << vi.error();
    EXPECT_EQ(vi->summary, "Tốt cho cá thu");
    auto th = run(json{{"lat", 10}, {"lon", 106}}, UiLanguage::thai);
    ASSERT_TRUE(th.ok()) << th.error();
    EXPECT_EQ(th->summary, "ตรวจสภาพ ณ จุดนี้แล้ว");
    EXPECT_EQ(th->result["headline"], "Good for mackerel");

    backend.answer("GET", "/api/sondrel/species/point-summary", FakeAnswer::json(200, R"({"result":{"species":[]}})"));
    auto en = run(json{{"lat", 10}, {"lon", 106}, {"date", "2024-6-1"}}, UiLanguage::english, "2025-06-01");
    ASSERT_TRUE(en.ok()) << en.error();
    EXPECT_EQ(en->summary, "Checked conditions at the point");
    EXPECT_TRUE(en->result["requested_date"].is_null());
    EXPECT_EQ(last_target().find("time="), std::string::npos);
}

}  // namespace
}  // namespace sondrel
