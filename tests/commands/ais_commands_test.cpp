// The AIS command bodies over a real ais.sqlite3 and a links manager that
// runs no link: the live picture's look-back and its own vessel, the status
// figures and the counters that only pasted text moves, the demo voyage,
// and the answers written as the page reads them.
#include "lib/commands/ais_commands.hpp"

#include <gmock/gmock.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>

#include "assistant/geo/great_circle.hpp"
#include "commands/ais_state_fixture.hpp"
#include "lib/commands/demo_voyage.hpp"
#include "store/ais_queries.hpp"
#include "support/refusing_trigger.hpp"

namespace sondrel {
namespace {

using namespace std::chrono_literals;
using nlohmann::ordered_json;

constexpr const char* kPositionA = "!AIVDM,1,1,,B,13aDp<PP000IwSlN?Wm@0?wN2<1T,0*29";
constexpr const char* kFirstHalfOfType5 =
    "!AIVDM,2,1,9,B,55R3Vn82=ILTQ3KKS>1<D60Dq@E918U<F222221J1`?164vc03S1CCAD,0*2A";
constexpr const char* kSecondHalfOfType5 = "!AIVDM,2,2,9,B,`88888888888880,2*76";
constexpr const char* kGpsRmc = "$GPRMC,083559.00,A,4717.11437,N,00833.91522,E,0.004,77.52,091202,,,A*57";

std::string text_of(const Result<ordered_json>& answer) {
    if (!answer) return "error: " + answer.error();
    return answer->dump();
}

// The MMSIs of the live answer's targets, in order, e.g. "1 2 3".
std::string live_mmsis(const Result<ordered_json>& answer) {
    if (!answer) return "error: " + answer.error();
    std::string out;
    for (const auto& target : (*answer)["targets"]) {
        out += (out.empty() ? "" : " ") + std::to_string(target["mmsi"].get<std::uint32_t>());
    }
    return out;
}

class AisCommandsTest : public testing::AisStateFixture {};

TEST(LiveAge, AbsentZeroNegativeAndNonFiniteLookBackThirtyMinutes) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        std::optional<double> minutes;
        std::int64_t ms;
    } cases[] = {
        {std::nullopt, 1'800'000}, {0.0, 1'800'000},     {-5.0, 1'800'000},  {inf, 1'800'000},
        {-inf, 1'800'000},         {std::nan(""), 1'800'000}, {0.5, 30'000},  {1.0, 60'000},
        {10'080.0, 604'800'000},   {20'000.0, 604'800'000},   {1e300, 604'800'000}, {0.0001, 6},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(live_age_ms(c.minutes), c.ms) << (c.minutes ? std::to_string(*c.minutes) : "none");
    }
}

TEST_F(AisCommandsTest, LiveIncludesTheCutoffAndNothingOlder) {
    // Seen 30 s, 30.001 s, 30 min, 30 min + 1 ms, 7 days, 7 days + 1 ms ago.
    store_report(seen(1, 30s));
    store_report(seen(2, 30'001ms));
    store_report(seen(3, 30min));
    store_report(seen(4, 30min + 1ms));
    store_report(seen(5, 24h * 7));
    store_report(seen(6, 24h * 7 + 1ms));
    const struct {
        std::optional<double> minutes;
        const char* mmsis;
    } cases[] = {
        {std::nullopt, "1 2 3"}, {0.0, "1 2 3"}, {-5.0, "1 2 3"},   {0.5, "1"},
        {1.0, "1 2"},            {30.0, "1 2 3"}, {20'000.0, "1 2 3 4 5"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(live_mmsis(ais_live(*links_, c.minutes)), c.mmsis)
            << (c.minutes ? std::to_string(*c.minutes) : "none");
    }
}

TEST_F(AisCommandsTest, LiveAnswersTheOwnVesselApartFromTheTargets) {
    ASSERT_TRUE(store_own_mmsi(store_, 100));
    store_report(seen(300, 1s));
    TargetReport own = seen(100, 5s);
    own.name = "Tàu mình";
    own.cog = 181.5;
    own.heading = 180;
    own.nav_status = "UnderWayUsingEngine";
    store_report(own);
    // Marked own by an own-vessel sentence of another MMSI: not a target.
    TargetReport vdo = seen(200, 2s);
    vdo.is_own = true;
    store_report(vdo);

    EXPECT_EQ(text_of(ais_live(*links_, 30.0)),
              R"({"at":"2026-05-04T06:00:00.250Z",)"
              R"("own":{"mmsi":100,"name":"Tàu mình","isOwn":true,"shipClass":"class_a","lat":12.25,"lon":109.5,)"
              R"("cog":181.5,"sog":6.5,"heading":180.0,"navStatus":"UnderWayUsingEngine",)"
              R"("positionAt":"2026-05-04T05:59:55.250Z"},)"
              R"("targets":[{"mmsi":300,"name":null,"isOwn":false,"shipClass":"class_a","lat":12.25,"lon":109.5,)"
              R"("cog":null,"sog":6.5,"heading":null,"navStatus":null,"positionAt":"2026-05-04T05:59:59.250Z"}]})");
}

TEST_F(AisCommandsTest, LiveWithoutAnOwnVesselListsEveryLiveVessel) {
    store_report(seen(7, 1s));
    store_report(seen(8, 2s));
    const auto live = ais_live(*links_, std::nullopt);
    ASSERT_TRUE(live) << live.error();
    EXPECT_TRUE((*live)["own"].is_null());
    EXPECT_EQ(live_mmsis(live), "7 8");
}

TEST_F(AisCommandsTest, LiveFailsWithTheStoresText) {
    execute("INSERT INTO app_settings (key, value) VALUES ('own_mmsi', 'abc')");
    EXPECT_EQ(text_of(ais_live(*links_, std::nullopt)), "error: own MMSI setting is not a number: abc");
}

TEST_F(AisCommandsTest, StatusRightAfterStart) {
    options_->sentences_total = 41;
    EXPECT_EQ(text_of(ais_status(*ais_, *links_)),
              R"({"dbPath":")" + dir_.file("ais.sqlite3") +
                  R"(","ownMmsi":null,"vesselCount":0,"sampleCount":0,"oldestSampleAt":null,)"
                  R"("newestSampleAt":null,"sentencesOk":41,"sentencesIgnored":0,"lastError":null,"udpPort":null})");
}

TEST_F(AisCommandsTest, StatusNamesTheFirstListeningUdpPort) {
    // The default configuration listens on 10110, then 2000.
    add_udp_link(10110, links::LinkState::Retrying);
    add_udp_link(2000, links::LinkState::Listening);
    auto status = ais_status(*ais_, *links_);
    ASSERT_TRUE(status) << status.error();
    EXPECT_EQ((*status)["udpPort"], 2000);
    add_udp_link(10110, links::LinkState::Listening);
    status = ais_status(*ais_, *links_);
    EXPECT_EQ((*status)["udpPort"], 10110);
}

TEST_F(AisCommandsTest, PastedTextMovesTheCountersAndItsFragmentsWaitForTheNextPaste) {
    options_->sentences_total = 5;
    const std::string first = std::string(kPositionA) + "\r\n\r\n" + kGpsRmc + "\n" + kFirstHalfOfType5;
    EXPECT_EQ(text_of(ingest_nmea(*ais_, first)), R"({"lines":3,"decoded":1,"samplesStored":1,"ignored":1})");
    // The second half completes the message of the first paste.
    EXPECT_EQ(text_of(ingest_nmea(*ais_, kSecondHalfOfType5)),
              R"({"lines":1,"decoded":1,"samplesStored":0,"ignored":0})");
    auto status = ais_status(*ais_, *links_);
    ASSERT_TRUE(status) << status.error();
    EXPECT_EQ((*status)["sentencesOk"], 5 + 2);
    EXPECT_EQ((*status)["sentencesIgnored"], 1);
    EXPECT_TRUE((*status)["lastError"].is_null());

    // Refused whole: the counters stay.
    EXPECT_EQ(text_of(ingest_nmea(*ais_, std::string(2'000'001, 'x'))), "error: NMEA text is larger than 2 MB");
    status = ais_status(*ais_, *links_);
    EXPECT_EQ((*status)["sentencesOk"], 7);
    EXPECT_EQ((*status)["sentencesIgnored"], 1);
}

TEST_F(AisCommandsTest, UnusableLocksAreAnsweredWithTheirTexts) {
    // A holder that left by an exception makes a lock unusable.
    try {
        auto runtime = ais_->runtime.lock();
        throw std::runtime_error("holder failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(text_of(ais_status(*ais_, *links_)), "error: AIS runtime lock poisoned");
    // The paste is still stored and answered; only the counting is lost.
    EXPECT_EQ(text_of(ingest_nmea(*ais_, kPositionA)), R"({"lines":1,"decoded":1,"samplesStored":1,"ignored":0})");

    try {
        auto parser = ais_->parser.lock();
        throw std::runtime_error("holder failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(text_of(ingest_nmea(*ais_, kPositionA)), "error: AIS parser lock poisoned");
    EXPECT_EQ(count("SELECT COUNT(*) FROM ais_targets"), 1);
}

TEST(DemoVoyage, BearingsPointTheWayOfTheNextPoint) {
    const struct {
        double lat2, lon2, bearing;
    } cases[] = {{1, 0, 0}, {0, 1, 90}, {-1, 0, 180}, {0, -1, 270}, {0, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_NEAR(initial_bearing_deg(0, 0, c.lat2, c.lon2), c.bearing, 1e-9) << c.lat2 << ' ' << c.lon2;
    }
    EXPECT_EQ(demo_mmsi_list(), "574110001,574220002,567330003");
}

TEST_F(AisCommandsTest, DemoVoyageTwiceLeavesSixHoursOfOneSampleAMinute) {
    store_report(seen(999, 1s));  // not a demo vessel: stays
    ASSERT_TRUE(seed_demo(*ais_, *links_));
    now_ += 10min;
    const auto answer = seed_demo(*ais_, *links_);
    EXPECT_EQ(text_of(answer), R"({"from":"2026-05-04T00:10:00.250Z","to":"2026-05-04T06:10:00.250Z",)"
                               R"("ownMmsi":574110001,"mmsi":[574110001,574220002,567330003]})");
    for (const char* mmsi : {"574110001", "574220002", "567330003"}) {
        EXPECT_EQ(count(std::string("SELECT COUNT(*) FROM ais_track_samples WHERE mmsi = ") + mmsi), 361) << mmsi;
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM ais_targets WHERE mmsi = 999"), 1);
    auto stats = store_stats(store_);
    ASSERT_TRUE(stats);
    EXPECT_EQ(stats->own_mmsi, 574110001u);
    EXPECT_EQ(stats->oldest_sample_at, "2026-05-04T00:10:00.250Z");

    // Each vessel ends at its end point, heading 0, at now.
    const auto live = ais_live(*links_, std::nullopt);
    ASSERT_TRUE(live) << live.error();
    EXPECT_EQ((*live)["own"].dump(),
              R"({"mmsi":574110001,"name":"Tàu mình","isOwn":true,"shipClass":"class_a","lat":12.86,"lon":110.08,)"
              R"("cog":0.0,"sog":9.4,"heading":0.0,"navStatus":"UnderWayUsingEngine",)"
              R"("positionAt":"2026-05-04T06:10:00.250Z"})");
    // The two other demo vessels share one time, in no defined order.
    EXPECT_THAT(live_mmsis(live), ::testing::AnyOf("574220002 567330003 999", "567330003 574220002 999"));
    // Halfway the own path bows 0.06 degrees north of the straight line.
    auto tracks = load_track_samples(store_, {574110001}, "2026-05-04T03:10:00.250Z", "2026-05-04T03:10:00.250Z");
    ASSERT_TRUE(tracks);
    ASSERT_EQ(tracks->size(), 1u);
    ASSERT_EQ((*tracks)[0].samples.size(), 1u);
    EXPECT_NEAR((*tracks)[0].samples[0].lat, (12.2 + 12.86) / 2 + 0.06, 1e-12);
    EXPECT_NEAR((*tracks)[0].samples[0].lon, (109.22 + 110.08) / 2, 1e-12);
}

// Clearing deletes the tracks and then the vessels, as one step: a failure
// of the second keeps the tracks too.
TEST_F(AisCommandsTest, ClearingTheHistoryKeepsTheOwnMmsiAndFailingKeepsEverything) {
    ASSERT_TRUE(seed_demo(*ais_, *links_));
    const std::string rows = testing::every_target_row(store_);
    const std::string tracks = testing::every_track(store_);
    execute(testing::refusing_trigger("BEFORE DELETE ON ais_targets"));
    EXPECT_EQ(text_of(clear_history(*ais_)), "error: refused");
    EXPECT_EQ(testing::every_target_row(store_), rows);
    EXPECT_EQ(testing::every_track(store_), tracks);

    execute("DROP TRIGGER refuse");
    EXPECT_EQ(text_of(clear_history(*ais_)), "null");
    auto status = ais_status(*ais_, *links_);
    ASSERT_TRUE(status) << status.error();
    EXPECT_EQ((*status)["vesselCount"], 0);
    EXPECT_EQ((*status)["sampleCount"], 0);
    EXPECT_EQ((*status)["ownMmsi"], 574110001);
}

TEST_F(AisCommandsTest, OwnMmsiIsSetAndClearedWithNone) {
    // The links' copy follows before the answer, not at the supervisor's
    // next refresh (none runs here).
    EXPECT_EQ(text_of(set_own_mmsi(*ais_, *links_, 4294967295u)), "null");
    EXPECT_EQ((*ais_status(*ais_, *links_))["ownMmsi"], 4294967295u);
    EXPECT_EQ(options_->own_mmsi.load(), 4294967295u);
    EXPECT_EQ(text_of(set_own_mmsi(*ais_, *links_, std::nullopt)), "null");
    EXPECT_TRUE((*ais_status(*ais_, *links_))["ownMmsi"].is_null());
    EXPECT_EQ(options_->own_mmsi.load(), links::no_mmsi);
}

TEST_F(AisCommandsTest, TheDemoHandsItsOwnMmsiToTheLinks) {
    ASSERT_TRUE(seed_demo(*ais_, *links_));
    EXPECT_EQ(options_->own_mmsi.load(), 574110001u);
}

// A change that fails changes nothing (the store's write is one step), so
// the links keep the MMSI they carry; once the cause is gone the same change
// reaches them.
TEST_F(AisCommandsTest, OwnMmsiChangeThatFailsReachesNeitherTheStoreNorTheLinks) {
    ASSERT_TRUE(set_own_mmsi(*ais_, *links_, 100));
    // Both rows heard on AIS: the change marks the one and unmarks the other.
    store_report(seen(100, 1s));
    store_report(seen(300, 1s));
    const std::string rows = testing::every_target_row(store_);
    execute(testing::refusing_trigger("BEFORE UPDATE OF is_own ON ais_targets"));
    EXPECT_EQ(text_of(set_own_mmsi(*ais_, *links_, 300)), "error: refused");
    EXPECT_EQ((*ais_status(*ais_, *links_))["ownMmsi"], 100);
    EXPECT_EQ(options_->own_mmsi.load(), 100u);
    EXPECT_EQ(testing::every_target_row(store_), rows);

    execute("DROP TRIGGER refuse");
    EXPECT_EQ(text_of(set_own_mmsi(*ais_, *links_, 300)), "null");
    EXPECT_EQ((*ais_status(*ais_, *links_))["ownMmsi"], 300);
    EXPECT_EQ(options_->own_mmsi.load(), 300u);
}

// The demo voyage is one step: whichever of its statements fails (the old
// tracks' or vessels' delete, the own MMSI's change, a report half-way
// through the voyage), the error is answered and the vessels, their tracks,
// the own MMSI and the links' copy of it stay as they were. A voyage that
// went on after a failed delete would leave the demo vessels with two
// voyages' tracks; one stopped half-way, a voyage cut short. Once the cause
// is gone the voyage is written whole.
TEST_F(AisCommandsTest, DemoVoyageThatFailsAtAnyStepChangesNothing) {
    // An earlier voyage, and since then a vessel of the feed set as the own
    // one (heard on AIS: the demo's change unmarks it).
    ASSERT_TRUE(seed_demo(*ais_, *links_));
    store_report(seen(100, 1s));
    ASSERT_TRUE(set_own_mmsi(*ais_, *links_, 100));
    now_ += 10min;
    const std::string rows = testing::every_target_row(store_);
    const std::string tracks = testing::every_track(store_);
    const struct {
        const char* what;
        const char* refused;
    } cases[] = {
        {"the old tracks' delete", "BEFORE DELETE ON ais_track_samples"},
        {"the old vessels' delete", "BEFORE DELETE ON ais_targets"},
        {"the own MMSI's change", "BEFORE UPDATE OF is_own ON ais_targets WHEN OLD.is_own = 1 AND NEW.is_own = 0"},
        {"a report half-way through the voyage",
         "BEFORE INSERT ON ais_track_samples WHEN NEW.mmsi = 574220002 AND NEW.sampled_at > '2026-05-04T03:10'"},
    };
    for (const auto& c : cases) {
        execute(testing::refusing_trigger(c.refused));
        EXPECT_EQ(text_of(seed_demo(*ais_, *links_)), "error: refused") << c.what;
        EXPECT_EQ(testing::every_target_row(store_), rows) << c.what;
        EXPECT_EQ(testing::every_track(store_), tracks) << c.what;
        EXPECT_EQ(testing::own_mmsi_setting(store_), "100") << c.what;
        EXPECT_EQ(options_->own_mmsi.load(), 100u) << c.what;
        execute("DROP TRIGGER refuse");
    }

    ASSERT_EQ(text_of(seed_demo(*ais_, *links_)).rfind(R"({"from":"2026-05-04T00:10:00.250Z")", 0), 0u);
    for (const char* mmsi : {"574110001", "574220002", "567330003"}) {
        EXPECT_EQ(count(std::string("SELECT COUNT(*) FROM ais_track_samples WHERE mmsi = ") + mmsi +
                        " AND sampled_at >= '2026-05-04T00:10:00.250Z'"),
                  361)
            << mmsi;
    }
    EXPECT_EQ(testing::own_mmsi_setting(store_), "574110001");
    EXPECT_EQ(options_->own_mmsi.load(), 574110001u);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ais_targets WHERE mmsi = 100 AND is_own = 0 AND lat IS NULL"), 1);
}

TEST_F(AisCommandsTest, HistoryWindowsAnswerTheirListsOrTheTimeError) {
    ASSERT_TRUE(seed_demo(*ais_, *links_));
    EXPECT_EQ(text_of(load_tracks(*ais_, {}, "not a time", "nor this")), "[]");
    const auto bad = list_vessels(*ais_, "yesterday", "2026-05-04T06:00:00Z");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().rfind("invalid time yesterday: ", 0), 0u) << bad.error();

    const auto listed = list_vessels(*ais_, "2026-05-04T05:59:00Z", "2026-05-04T06:00:00.250Z");
    ASSERT_TRUE(listed) << listed.error();
    ASSERT_EQ(listed->size(), 3u);
    EXPECT_EQ((*listed)[0].dump(),
              R"({"mmsi":574110001,"name":"Tàu mình","isOwn":true,"shipClass":"class_a","sampleCount":2,)"
              R"("firstAt":"2026-05-04T05:59:00.250Z","lastAt":"2026-05-04T06:00:00.250Z",)"
              R"("lat":12.86,"lon":110.08,"cog":0.0,"sog":9.4})");

    const auto tracks = load_tracks(*ais_, {567330003}, "2026-05-04T06:00:00.250Z", "2026-05-04T06:00:00.250Z");
    EXPECT_EQ(text_of(tracks), R"([{"mmsi":567330003,"name":"Tàu khác","isOwn":false,"samples":[)"
                               R"({"sampledAt":"2026-05-04T06:00:00.250Z","lat":12.28,"lon":110.22,)"
                               R"("cog":0.0,"sog":7.6}]}])");
}

}  // namespace
}  // namespace sondrel
