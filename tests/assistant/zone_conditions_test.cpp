// The zone conditions over a validated zone against a fake backend with
// enough request threads to see the fan-out: the requests and their body,
// the species ranking, the habitat share, the environment, the closures and
// every data gap, no more than 16 requests open at once, and no token
// refresh started after a stop.
#include "assistant/tools/zone_conditions.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "assistant/tools/tool_result.hpp"
#include "sondrel_auth/session_test_support.hpp"
#include "support/wait_until.hpp"

namespace sondrel {
namespace {

using nlohmann::json;
using testing::FakeAnswer;
using testing::FakeBackend;
using testing::FakeBackendOptions;

TEST(HabitatHighShare, FromMinMaxAndHistogram) {
    struct Case {
        const char* stats;
        std::optional<double> share;
    };
    const Case cases[] = {
        {R"({"min":62,"max":88,"histogram":{"edges":[60,70,80,90],"counts":[10,10,10]}})", 50.0},
        {R"({"min":80,"max":90})", 100.0},
        {R"({"min":75,"max":90})", 100.0},
        {R"({"min":10,"max":74.9})", 0.0},
        {R"({"min":"10","max":90})", std::nullopt},
        {R"({"min":10,"max":90})", std::nullopt},
        {R"({"min":10,"max":90,"histogram":{"edges":[0,50,100],"counts":[1]}})", std::nullopt},
        {R"({"min":10,"max":90,"histogram":{"edges":[0],"counts":[]}})", std::nullopt},
        {R"({"min":10,"max":90,"histogram":{"edges":[0,50,100],"counts":[0,0]}})", std::nullopt},
        {R"({"min":10,"max":90,"histogram":{"edges":[0,"50",100],"counts":[1,1]}})", std::nullopt},
        {R"({"min":10,"max":90,"histogram":{"edges":[0,50,100],"counts":[1,3]}})", 38.0},  // 3*25/50 = 1.5 of 4
    };
    for (const Case& c : cases) EXPECT_EQ(habitat_high_share(json::parse(c.stats)), c.share) << c.stats;
}

class ZoneConditionsTest : public ::testing::Test {
protected:
    ZoneConditionsTest() {
        ::setenv("SONDREL_BACKEND_URL", backend.base_url().c_str(), 1);
        auth.keychain = std::make_shared<testing::CountingKeychain>();
        auth.session = Session{"access-1", "refresh-1", json::object(), 4'000'000'000};
        auth.keychain_checked = true;
    }
    ~ZoneConditionsTest() override { ::unsetenv("SONDREL_BACKEND_URL"); }

    // A square of `half` degrees around (10, 106).
    static ZonePolygon square(double half, std::string name = "Gò Nổi") {
        auto zone = validate_zone_polygon(std::string("z-1"), name,
                                          Ring{{106 - half, 10 - half}, {106 + half, 10 - half},
                                               {106 + half, 10 + half}, {106 - half, 10 + half}});
        EXPECT_TRUE(zone.ok());
        return *zone;
    }

    ToolOutput run(const ZonePolygon& zone, const std::vector<std::string>& species,
                   UiLanguage language = UiLanguage::english, std::optional<std::string> date = "2025-06-10") {
        ToolResult result = zone_conditions_tool(zone, species, date, DataApiContext{auth, language, {}});
        EXPECT_TRUE(result) << result.error();
        return result ? std::move(result).value() : ToolOutput{};
    }

    FakeBackend backend{[] {
        FakeBackendOptions options;
        options.workers = 32;
        return options;
    }()};
    AuthState auth;
};

const char* kPointSummary = R"({"result":{
  "species":[
    {"species_id":"ca_thu","name_en":"Mackerel","name_vi":"Cá thu","verdict":"good","can_fish_now":true,
     "available_in_region":true,"protected_by_active_closure":false,
     "nearest_hotspot":{"distance_km":3,"score":90,"class":"core","core":{"lat":10.01,"lon":106.01},
                        "depth_m":-40,"sst_c":29,"resolved_date":"2025-06-09"}},
    {"species_id":"muc_noi","name_vi":"Mực nổi","nearest_hotspot":{"score":70}},
    {"species_id":"ca_chich","name_en":"Old"},
    {"species_id":"ca_chich","name_en":"Marlin","nearest_hotspot":{"score":"high"}}
  ],
  "closures":{"active":[{"id":"c1","name_en":"Spawning"}],"upcoming":[{"id":"c2","name_en":"Later"}]}
}})";

TEST_F(ZoneConditionsTest, DescribesTheZoneWithItsGaps) {
    backend.answer("POST", "/api/mobile-marine/fishing-zones/summary", FakeAnswer::json(200, R"({"result":{
        "layerSummaries":[
          {"layerId":"ocean-temp-depth","success":true,"unit":"degree_C","detectedDate":"2025-06-09",
           "stats":{"min":27.123,"mean":28.456,"p50":28.5,"max":"30"}},
          {"layerId":"ocean-chlorophyll","success":true,"stats":{}},
          {"layerId":"ocean-wave","success":false},
          {"success":false,"message":"the wave model is late"}]}})"));
    backend.answer("GET", "/api/sondrel/species/point-summary", FakeAnswer::json(200, kPointSummary));
    backend.answer("GET", "/api/ocean/fish-habitat-ca_thu/stats", FakeAnswer::json(200, R"({"result":{
        "count":120,"mean":71.26,"max":88,"min":62,"p75":80,"date":"2025-06-08",
        "histogram":{"edges":[60,70,80,90],"counts":[10,10,10]}}})"));
    backend.answer("GET", "/api/ocean/fish-habitat-ca_bac_ma/stats", FakeAnswer::json(200, R"({"result":{"count":0}})"));
    backend.answer("GET", "/api/ocean/fish-habitat-muc_noi/stats", FakeAnswer::json(500, "{}"));
    backend.answer("GET", "/api/ocean/ocean-currents/stats",
                   FakeAnswer::json(200, R"({"result":{"count":4,"min":0.1,"mean":0.456,"p50":0.4,"max":0.9,"date":"d"}})"));
    backend.answer("GET", "/api/sondrel/closures", FakeAnswer::json(404, "{}"));

    const ZonePolygon zone = square(0.05);
    const ToolOutput out = run(zone, {"ca_bac_ma", "ca_chich", "muc_noi", "ca_thu", "ca_nuc_suong"});
    const json& r = out.result;

    std::vector<std::string> order;
    for (const auto& s : r["species"]) order.push_back(s["species_id"]);
    // ca_thu by its mean; ca_chich and muc_noi have no habitat mean (a string
    // score counts as none); ca_bac_ma's zero-count object has no mean either.
    EXPECT_EQ(order, (std::vector<std::string>{"ca_thu", "muc_noi", "ca_bac_ma", "ca_chich", "ca_nuc_suong"}));
    const json& ca_thu = r["species"][0];
    EXPECT_EQ(ca_thu["name"], "Mackerel");
    EXPECT_EQ(ca_thu["habitat_in_zone"], (json{{"cells", 120}, {"date", "2025-06-08"}, {"high_share_pct", 50.0},
                                               {"max", 88.0}, {"mean", 71.3}, {"p75", 80.0}}));
    EXPECT_EQ(ca_thu["nearest_high_habitat"]["inside_zone"], true);
    EXPECT_EQ(ca_thu["nearest_high_habitat"]["core"]["position_dm"], "10°00.60'N 106°00.60'E");
    EXPECT_EQ(ca_thu["verdict_at_centre"], "good");
    EXPECT_EQ(r["species"][1]["name"], "Mực nổi");
    EXPECT_TRUE(r["species"][1]["habitat_in_zone"].is_null());
    EXPECT_EQ(r["species"][2]["habitat_in_zone"],
              (json{{"cells", 0}, {"high_share_pct", 0.0}, {"note", "no habitat mapped for this species inside the zone"}}));
    EXPECT_EQ(r["species"][3]["name"], "Marlin");  // the later element of an id replaces the earlier
    EXPECT_EQ(r["species"][4]["name"], "ca_nuc_suong");
    EXPECT_TRUE(r["species"][4]["verdict_at_centre"].is_null());

    EXPECT_EQ(r["environment"],
              (json{{{"date", "2025-06-09"}, {"layer", "ocean-temp-depth"}, {"max", nullptr}, {"mean", 28.46},
                     {"median", 28.5}, {"min", 27.12}, {"unit", "°C"}},
                    {{"date", nullptr}, {"layer", "ocean-chlorophyll"}, {"max", nullptr}, {"mean", nullptr},
                     {"median", nullptr}, {"min", nullptr}, {"unit", "mg/m³"}},
                    {{"date", "d"}, {"layer", "ocean-currents (speed)"}, {"max", 0.9}, {"mean", 0.46},
                     {"median", 0.4}, {"min", 0.1}, {"unit", "m/s"}}}));
    EXPECT_EQ(r["data_gaps"],
              (json{"habitat statistics failed for: muc_noi", "ocean-wave: no data", ": the wave model is late",
                    "closure list not available on this Sondrel data server; only closures at the zone centre are "
                    "checked"}));
    ASSERT_EQ(r["closures"].size(), 2u);
    EXPECT_EQ(r["closures"][0]["id"], "c1");
    EXPECT_EQ(r["closures"][1]["id"], "c2");
    EXPECT_EQ(r["zone"]["vertices"], 4);
    EXPECT_EQ(r["zone"]["saved"], true);
    EXPECT_EQ(r["zone"]["bbox"], (json{105.95, 9.95, 106.05, 10.05}));
    EXPECT_EQ(r["requested_date"], "2025-06-10");
    EXPECT_NE(r["note"].get<std::string>().find("(high >= 75)"), std::string::npos);
    EXPECT_EQ(out.summary.rfind("Read the data of zone \"Gò Nổi\" (", 0), 0u);

    // The requests: the summary body says "lng", the point summary asks
    // without the environment and with the search radius.
    const auto posts = backend.requests_to("/api/mobile-marine/fishing-zones/summary");
    ASSERT_EQ(posts.size(), 1u);
    const json body = json::parse(posts[0].body);
    EXPECT_EQ(body["layerIds"], (json{"ocean-depth", "ocean-temp-depth", "ocean-salinity", "ocean-wave",
                                      "ocean-chlorophyll"}));
    EXPECT_EQ(body["timestamp"], "2025-06-10");
    EXPECT_EQ(body["zone"]["name"], "Gò Nổi");
    EXPECT_EQ(body["zone"]["coordinates"][0], (json{{"lat", 9.95}, {"lng", 105.95}}));
    const std::string point = backend.requests_to("/api/sondrel/species/point-summary").at(0).target;
    EXPECT_NE(point.find("includeEnvironment=false"), std::string::npos) << point;
    EXPECT_NE(point.find("maxNearbyKm=38"), std::string::npos) << point;  // a corner 7.8 km away, + 30
    EXPECT_EQ(backend.requests_to("/api/sondrel/closures").at(0).target,
              "/api/sondrel/closures?status=active%2Cupcoming&bbox=105.9500%2C9.9500%2C106.0500%2C10.0500&date=2025-06-10");
}

TEST_F(ZoneConditionsTest, EverythingMissingIsGapsNotAFailure) {
    backend.answer("POST", "/api/mobile-marine/fishing-zones/summary", FakeAnswer::json(404, "{}"));
    backend.answer("GET", "/api/sondrel/species/point-summary", FakeAnswer::json(502, "{}"));
    backend.answer("GET", "/api/sondrel/closures", FakeAnswer::json(200, R"({"result":{"items":[]}})"));
    const ToolOutput out = run(square(2.0, ""), {"ca_thu", "muc_day"}, UiLanguage::vietnamese, std::nullopt);
    EXPECT_EQ(out.result["data_gaps"],
              (json{"species summary at the zone centre failed: Sondrel API 502",
                    "habitat statistics inside the zone are not available on this Sondrel data server; species values "
                    "come from the zone centre",
                    "sea-condition statistics failed: Sondrel zone summary 404",
                    "current speed statistics are not available for this zone on this Sondrel data server",
                    "closure list failed (unreadable Sondrel data); only closures at the zone centre are checked"}));
    EXPECT_EQ(out.result["closures"], json::array());
    EXPECT_EQ(out.result["environment"], json::array());
    EXPECT_TRUE(out.result["requested_date"].is_null());
    EXPECT_EQ(out.summary.rfind("Đã đọc dữ liệu vùng \"vùng đã chọn\" (", 0), 0u);
    const std::string point = backend.requests_to("/api/sondrel/species/point-summary").at(0).target;
    EXPECT_NE(point.find("maxNearbyKm=300"), std::string::npos) << point;
    EXPECT_EQ(json::parse(backend.requests_to("/api/mobile-marine/fishing-zones/summary").at(0).body).count("timestamp"),
              0u);
}

TEST_F(ZoneConditionsTest, NeverMoreThanSixteenRequestsOpen) {
    std::atomic<int> open{0};
    std::atomic<int> most{0};
    auto slow = [&](const testing::RecordedRequest&) {
        const int now = ++open;
        int seen = most.load();
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        --open;
        return FakeAnswer::json(404, "{}");
    };
    std::vector<std::string> species;
    for (int i = 0; i < 40; ++i) {
        species.push_back("sp" + std::to_string(i));
        backend.on("GET", "/api/ocean/fish-habitat-sp" + std::to_string(i) + "/stats", slow);
    }
    backend.on("POST", "/api/mobile-marine/fishing-zones/summary", slow);
    backend.on("GET", "/api/sondrel/species/point-summary", slow);
    backend.on("GET", "/api/sondrel/closures", slow);
    backend.on("GET", "/api/ocean/ocean-currents/stats", slow);
    const ToolOutput out = run(square(0.1), species);
    EXPECT_EQ(out.result["species"].size(), 40u);
    EXPECT_LE(most.load(), 16);
    EXPECT_GE(most.load(), 8);  // they do run together
    EXPECT_EQ(backend.requests().size(), 44u);
}

// Stop while the fan-out waits for a token refresh. The nine requests are
// all answered 401 once all nine have come, so that each asks for a
// refresh; the first refresh takes a second, and Stop comes as it reaches
// the backend, while the other eight wait for it. That refresh runs to its
// end by itself; the requests waiting for it give up and start none of
// their own, so the tool ends stopped at once. Waiting them out would start
// up to eight more refreshes in a row after Stop, a second each, whether
// the refresh fails (the session is kept, so the next one tries again) or
// succeeds.
TEST_F(ZoneConditionsTest, AStopDuringARefreshStartsNoOtherRefresh) {
    constexpr const char* kRefresh = "/api/v1/auth/refresh";
    const std::vector<std::string> species = {"ca_thu", "ca_bac_ma", "ca_chich", "muc_noi", "muc_day"};
    const std::size_t kRequests = species.size() + 4;
    const auto data_requests = [this] { return backend.requests().size() - backend.requests_to(kRefresh).size(); };
    struct Case {
        const char* what;
        FakeAnswer refresh;
    };
    const Case cases[] = {
        {"the refresh fails", FakeAnswer::json(503, R"({"message":"busy"})")},
        {"the refresh succeeds", testing::token_answer("access-2", "refresh-2", 4'000'000'000)},
    };
    std::atomic<bool> stop{false};
    for (const Case& c : cases) {
        {
            std::lock_guard lock(auth.session_mutex);
            auth.session = Session{"access-1", "refresh-1", json::object(), 4'000'000'000};
        }
        stop = false;
        const std::size_t all_sent = data_requests() + kRequests;
        const testing::Responder refused = [&data_requests, all_sent](const testing::RecordedRequest&) {
            EXPECT_TRUE(testing::wait_until([&] { return data_requests() >= all_sent; }))
                << "waited for the nine requests";
            return FakeAnswer::json(401, R"({"errorCode":"token_expired"})");
        };
        backend.on("POST", "/api/mobile-marine/fishing-zones/summary", refused);
        for (const char* path :
             {"/api/sondrel/species/point-summary", "/api/sondrel/closures", "/api/ocean/ocean-currents/stats"}) {
            backend.on("GET", path, refused);
        }
        for (const std::string& id : species) backend.on("GET", "/api/ocean/fish-habitat-" + id + "/stats", refused);
        FakeAnswer refresh = c.refresh;
        refresh.delay_before_headers = std::chrono::seconds(1);
        backend.on("POST", kRefresh, [refresh](const testing::RecordedRequest&) { return refresh; });
        const std::size_t refreshes_before = backend.requests_to(kRefresh).size();
        const DataApiContext context{auth, UiLanguage::english, [&stop] { return stop.load(); }};
        auto tool = std::async(std::launch::async,
                               [&] { return zone_conditions_tool(square(0.1), species, std::nullopt, context); });
        EXPECT_TRUE(testing::wait_until([&] { return backend.requests_to(kRefresh).size() > refreshes_before; }))
            << c.what << ": waited for the first refresh";
        const auto stopped_at = std::chrono::steady_clock::now();
        stop = true;
        ASSERT_TRUE(testing::ready_within(tool)) << c.what;
        const auto after_stop = std::chrono::steady_clock::now() - stopped_at;
        const ToolResult out = tool.get();
        ASSERT_FALSE(out) << c.what;
        EXPECT_EQ(out.error(), kToolStoppedText) << c.what;
        // Stop comes while the first refresh is under way and every other
        // request waits behind it: that one may finish, none may follow.
        // Counted from the requests the service recorded, which it does
        // before it answers, so a slow answering thread cannot blur the order.
        EXPECT_EQ(backend.requests_to(kRefresh).size() - refreshes_before, 1U) << c.what;
        EXPECT_LT(after_stop, std::chrono::seconds(4)) << c.what;
        // The refresh left running ends before the next case signs in anew.
        auth.background.wait_idle();
    }
}

}  // namespace
}  // namespace sondrel
