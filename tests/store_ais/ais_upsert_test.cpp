/*
 * Tests how upsert_target merges AIS and own-ship GPS reports into one ais_targets row per MMSI
 * and decides when to add a track sample, with the bool result telling whether a sample was
 * written. Cases start from an empty fixture store and drive it only through upsert_target and
 * store_own_mmsi, sometimes after planting rows, settings or triggers with raw SQL. They then read
 * the rows back as quoted text. The own_mmsi setting is read on each upsert and changes how
 * own-ship fixes and former own identities are treated. Failure cases check that an error leaves
 * every row as it was and that the store is usable afterwards.
 */
#include "store/ais_upsert.hpp"

#include "ais_store_fixture.hpp"
#include "store/ais_queries.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <thread>

namespace sondrel {
namespace {

using namespace std::chrono;
using testing::AisStoreTest;
using testing::own_gps_fix;
using testing::position_report;
using testing::static_report;
using testing::utc;

// Base time for every report; stored times come back as text cut to milliseconds with a trailing
// Z.
const UtcTime kT0 = utc("2025-03-01T08:00:00Z");
constexpr std::uint32_t kVessel = 574220002;

// Joins the row's columns with '|'. Nullable columns go through quote() so NULL shows as NULL and
// text keeps its quotes. The unquoted columns would turn the whole result NULL if any of them were
// NULL, so the expected strings also prove they are set.
std::string row_of(AisStoreTest& t, std::uint32_t mmsi) {
    return t.query_text(
        "SELECT quote(name) || '|' || quote(lat) || '|' || quote(lon) || '|' || quote(cog) || '|' || "
        "quote(sog) || '|' || quote(heading) || '|' || quote(nav_status) || '|' || ship_class || '|' || "
        "is_own || '|' || quote(source_device_id) || '|' || last_seen_at || '|' || quote(position_at) || '|' || "
        "updated_at FROM ais_targets WHERE mmsi = " +
        std::to_string(mmsi));
}

// A report without coordinates still creates the row: every position column stays NULL,
// last_seen_at and updated_at take the report time, and no track sample is written.
TEST_F(AisStoreTest, FirstReportWithoutPositionCreatesARowWithoutSample) {
    TargetReport report = static_report(kVessel, kT0, "SEA STAR");
    report.ship_class = "class_b";
    auto sampled = upsert_target(store, report);
    ASSERT_TRUE(sampled.ok()) << sampled.error();
    // false here means no track sample was written, which follows from the report having no
    // position.
    EXPECT_FALSE(*sampled);
    EXPECT_EQ(row_of(*this, kVessel),
              "'SEA STAR'|NULL|NULL|NULL|NULL|NULL|NULL|class_b|0|NULL|2025-03-01T08:00:00.000Z|NULL|"
              "2025-03-01T08:00:00.000Z");
    EXPECT_EQ(samples_of(kVessel), 0);
}

// The first report sets position, name, course, nav status, class and link id. The second must
// overwrite only what it validly carries.
TEST_F(AisStoreTest, MergeKeepsWhatALaterReportDoesNotCarry) {
    TargetReport first = position_report(kVessel, kT0);
    first.name = "SEA STAR";
    first.source_device_id = "udp:10110";
    ASSERT_TRUE(*upsert_target(store, first));

    // No valid position, no name, no course, no nav status, class unknown,
    // no link id: only speed, heading and the times change.
    TargetReport second;
    second.mmsi = kVessel;
    // 91 and 181 are out of range, so the stored 12.5 and 109.25 from the first report survive,
    // together with its position_at.
    second.lat = 91;
    second.lon = 181;
    second.sog = 3.5;
    second.heading = 90;
    // "unknown" does not overwrite a known class; class_a stays.
    second.ship_class = "unknown";
    // 5.123999 s is stored as .123: the fraction is cut, not rounded.
    second.last_seen_at = kT0 + seconds{5} + microseconds{123'999};
    auto sampled = upsert_target(store, second);
    ASSERT_TRUE(sampled.ok()) << sampled.error();
    EXPECT_FALSE(*sampled);
    EXPECT_EQ(row_of(*this, kVessel),
              "'SEA STAR'|12.5|109.25|45.0|3.5|90.0|'UnderWayUsingEngine'|class_a|0|'udp:10110'|"
              "2025-03-01T08:00:05.123Z|'2025-03-01T08:00:00.000Z'|2025-03-01T08:00:05.123Z");
    // The one sample comes from the first report; the second had no valid position to sample.
    EXPECT_EQ(samples_of(kVessel), 1);
}

TEST_F(AisStoreTest, OlderReportReplacesTheRow) {
    // No "newer wins": a report that arrives late (a link catching up, an
    // old log pasted) becomes the vessel's state, with its own time.
    ASSERT_TRUE(*upsert_target(store, position_report(kVessel, kT0 + minutes{5}, 13.0, 110.0)));
    // Five minutes earlier than the stored row, yet its position, speed and time all replace the
    // stored ones.
    TargetReport older = position_report(kVessel, kT0, 12.0, 109.0);
    older.sog = 2.5;
    ASSERT_TRUE(upsert_target(store, older).ok());
    EXPECT_EQ(row_of(*this, kVessel),
              "NULL|12.0|109.0|45.0|2.5|44.0|'UnderWayUsingEngine'|class_a|0|NULL|2025-03-01T08:00:00.000Z|"
              "'2025-03-01T08:00:00.000Z'|2025-03-01T08:00:00.000Z");
}

// For a new vessel "unknown" is written as it is, and a later known class then replaces it, unlike
// the merge above where it was ignored.
TEST_F(AisStoreTest, UnknownClassOfANewVesselIsStoredAsUnknown) {
    TargetReport report = static_report(kVessel, kT0, "X");
    report.ship_class = "unknown";
    ASSERT_TRUE(upsert_target(store, report).ok());
    EXPECT_EQ(query_text("SELECT ship_class FROM ais_targets"), "unknown");
    report.ship_class = "class_b";
    ASSERT_TRUE(upsert_target(store, report).ok());
    EXPECT_EQ(query_text("SELECT ship_class FROM ais_targets"), "class_b");
}

// One coordinate pair and whether upsert_target should accept it as a position.
struct PositionCase {
    double lat;
    double lon;
    bool valid;
};

TEST_F(AisStoreTest, OnlyAValidPositionMovesTheVessel) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::uint32_t mmsi = 100;
    // ±90 and ±180 are accepted inclusively; anything beyond them, NaN or infinity is not a
    // position.
    for (const PositionCase& c : {PositionCase{90, 180, true}, PositionCase{-90, -180, true},
                                  PositionCase{91, 181, false}, PositionCase{90.0001, 0, false},
                                  PositionCase{0, -180.0001, false}, PositionCase{nan, 10, false},
                                  PositionCase{10, inf, false}}) {
        // Each pair gets a fresh MMSI, so every case is that vessel's first report and cannot
        // merge with an earlier one.
        ++mmsi;
        auto sampled = upsert_target(store, position_report(mmsi, kT0, c.lat, c.lon));
        ASSERT_TRUE(sampled.ok()) << sampled.error();
        // A vessel's first valid position is always sampled, so the result equals the pair's
        // validity.
        EXPECT_EQ(*sampled, c.valid) << c.lat << "," << c.lon;
        EXPECT_EQ(query_text("SELECT quote(position_at) FROM ais_targets WHERE mmsi = " + std::to_string(mmsi)),
                  c.valid ? "'2025-03-01T08:00:00.000Z'" : "NULL");
    }
    // A report with only one coordinate has no position.
    TargetReport half = position_report(200, kT0);
    half.lon.reset();
    EXPECT_FALSE(*upsert_target(store, half));
    EXPECT_EQ(query_text("SELECT quote(lat) FROM ais_targets WHERE mmsi = 200"), "NULL");
}

// report_offsets are sent in order for one vessel; sampled holds the expected result of each call.
struct SamplingCase {
    const char* name;
    std::vector<milliseconds> report_offsets;  // from the first report
    std::vector<bool> sampled;
};

class TrackSampling : public AisStoreTest, public ::testing::WithParamInterface<SamplingCase> {};

// Records the sample decision of every report in order and compares the whole sequence at once.
TEST_P(TrackSampling, FollowsTheMinuteRule) {
    std::vector<bool> sampled;
    for (const milliseconds offset : GetParam().report_offsets) {
        auto result = upsert_target(store, position_report(kVessel, kT0 + offset));
        ASSERT_TRUE(result.ok()) << result.error();
        sampled.push_back(*result);
    }
    EXPECT_EQ(sampled, GetParam().sampled);
}

// Traced: in minute_counts_from_latest_sample the 30 s report is skipped, so the 60 s one counts
// from the 0 s sample and is taken. The 90 s one is 30 s after that and skipped, and 120 s is
// taken. Earlier reports follow a different threshold: 0.5 s earlier is skipped, while 1 s or 30 s
// earlier is sampled. In the last case the 0 s report is 120 s before the latest sample but finds
// a sample already at its time, so none is added.
INSTANTIATE_TEST_SUITE_P(
    AisStore, TrackSampling,
    ::testing::Values(
        SamplingCase{"apart_59_9_s", {0ms, 59'900ms}, {true, false}},
        SamplingCase{"apart_60_0_s", {0ms, 60'000ms}, {true, true}},
        SamplingCase{"minute_counts_from_latest_sample", {0ms, 30'000ms, 60'000ms, 90'000ms, 120'000ms},
                     {true, false, true, false, true}},
        SamplingCase{"older_by_30_s", {0ms, -30'000ms}, {true, true}},
        SamplingCase{"older_by_0_5_s", {0ms, -500ms}, {true, false}},
        SamplingCase{"older_by_1_s", {0ms, -1'000ms}, {true, true}},
        SamplingCase{"same_millisecond", {0ms, 0ms}, {true, false}},
        // An older report lands on an existing sample's time: no second one.
        SamplingCase{"duplicate_of_older_sample", {0ms, 120'000ms, 0ms}, {true, true, false}}),
    [](const auto& test_info) { return std::string(test_info.param.name); });

TEST_F(AisStoreTest, SampleTimeIsCutToTheMillisecondButTheRuleUsesFullPrecision) {
    // Stored as 08:00:00.000, since the 999 999 ns are below a millisecond.
    ASSERT_TRUE(*upsert_target(store, position_report(kVessel, kT0 + nanoseconds{999'999})));
    // 59.9999999 s after the stored 08:00:00.000 text but exactly 59 s 999 ms
    // 999 999 ns after the report time: still under a minute.
    EXPECT_FALSE(*upsert_target(store, position_report(kVessel, kT0 + seconds{60} - nanoseconds{1})));
    // Exactly a minute after the stored sample time: sampled, written as 08:01:00.000.
    EXPECT_TRUE(*upsert_target(store, position_report(kVessel, kT0 + seconds{60})));
    EXPECT_EQ(query_text("SELECT group_concat(sampled_at, ' ') FROM ais_track_samples"),
              "2025-03-01T08:00:00.000Z 2025-03-01T08:01:00.000Z");
}

// Samples are planted directly in ais_track_samples. The first case reports centuries after its
// sample and the second centuries before; both must add a second sample.
TEST_F(AisStoreTest, SampleTimesCenturiesApartStillFollowTheRule) {
    // More than 292 years apart, the difference in nanoseconds does not fit
    // 64 bits; such a latest sample time (a damaged file, a clock far off)
    // must still give the rule's answer: a report long after or long before
    // gets its sample.
    struct Case {
        const char* stored;
        const char* reported;
    };
    // Separate MMSIs keep the two planted samples from affecting each other.
    std::uint32_t mmsi = 300;
    for (const Case& c : {Case{"1700-01-01T00:00:00.000Z", "2025-03-01T08:00:00Z"},
                          Case{"2250-01-01T00:00:00.000Z", "1900-01-01T00:00:00Z"}}) {
        ++mmsi;
        exec("INSERT INTO ais_track_samples (mmsi, sampled_at, lat, lon) VALUES (" + std::to_string(mmsi) +
             ", '" + c.stored + "', 1, 2)");
        auto sampled = upsert_target(store, position_report(mmsi, utc(c.reported)));
        ASSERT_TRUE(sampled.ok()) << sampled.error();
        EXPECT_TRUE(*sampled) << c.stored << " then " << c.reported;
        EXPECT_EQ(samples_of(mmsi), 2);
    }
}

TEST_F(AisStoreTest, SampleCarriesTheReportsOwnCourseAndSpeed) {
    ASSERT_TRUE(*upsert_target(store, position_report(kVessel, kT0)));
    TargetReport later = position_report(kVessel, kT0 + minutes{2}, 12.6, 109.3);
    later.cog.reset();
    later.sog.reset();
    ASSERT_TRUE(*upsert_target(store, later));
    EXPECT_EQ(query_text("SELECT quote(cog) || '|' || quote(sog) || '|' || lat FROM ais_track_samples "
                         "ORDER BY sampled_at DESC LIMIT 1"),
              "NULL|NULL|12.6");
    EXPECT_EQ(query_text("SELECT cog || '|' || sog FROM ais_targets"), "45.0|8.5");
}

TEST_F(AisStoreTest, OwnMmsiSettingMarksTheVesselForGood) {
    // The leading '+' is accepted: the vessel is marked own, so the setting was read as this MMSI.
    exec("INSERT INTO app_settings (key, value) VALUES ('own_mmsi', '+574220002')");
    ASSERT_TRUE(upsert_target(store, position_report(kVessel, kT0)).ok());
    EXPECT_EQ(query_text("SELECT quote(is_own) FROM ais_targets"), "1");
    // With the setting gone, a further report of the vessel still leaves is_own at 1.
    exec("DELETE FROM app_settings");
    ASSERT_TRUE(upsert_target(store, position_report(kVessel, kT0 + minutes{1})).ok());
    EXPECT_EQ(query_text("SELECT quote(is_own) FROM ais_targets"), "1");
}

TEST_F(AisStoreTest, OwnReportMarksTheVessel) {
    TargetReport report = position_report(kVessel, kT0);
    report.is_own = true;
    ASSERT_TRUE(upsert_target(store, report).ok());
    EXPECT_EQ(query_text("SELECT quote(is_own) FROM ais_targets"), "1");
}

// The former own MMSI first gets a name from AIS, then the own GPS fix at kT0, which is sampled.
// The own MMSI is then moved to kNew.
TEST_F(AisStoreTest, FixBuiltUnderTheFormerOwnMmsiIsNotWrittenAfterTheChange) {
    constexpr std::uint32_t kFormer = 574000032;  // a vessel that broadcasts
    constexpr std::uint32_t kNew = 574999999;
    ASSERT_TRUE(store_own_mmsi(store, kFormer).ok());
    ASSERT_TRUE(upsert_target(store, static_report(kFormer, kT0 - seconds{1}, "SEA STAR")).ok());
    ASSERT_TRUE(*upsert_target(store, own_gps_fix(kFormer, kT0, 12.0, 109.0, true)));
    ASSERT_TRUE(store_own_mmsi(store, kNew).ok());

    // Built by a link just before the change, stored just after it.
    auto late = upsert_target(store, own_gps_fix(kFormer, kT0 + seconds{2}, 12.1, 109.1, true));
    ASSERT_TRUE(late.ok()) << late.error();
    EXPECT_FALSE(*late);
    // The change took the own ship's position off the vessel, and the late
    // fix did not put it back.
    EXPECT_EQ(query_text("SELECT is_own || '|' || quote(lat) || '|' || last_seen_at FROM ais_targets "
                         "WHERE mmsi = 574000032"),
              "0|NULL|2025-03-01T08:00:00.000Z");
    // The sample written by the accepted fix before the change remains; the refused fix adds none.
    EXPECT_EQ(samples_of(kFormer), 1);

    // From then on the former own vessel is placed by its own AIS reports,
    // as an ordinary vessel, and the fixes go to the new own MMSI.
    ASSERT_TRUE(upsert_target(store, position_report(kFormer, kT0 + seconds{3}, 13.0, 110.0)).ok());
    ASSERT_TRUE(upsert_target(store, own_gps_fix(kNew, kT0 + seconds{4}, 12.2, 109.2, true)).ok());
    EXPECT_EQ(query_text("SELECT group_concat(mmsi || ':' || is_own || '|' || lat, ' ') FROM "
                         "(SELECT * FROM ais_targets ORDER BY mmsi)"),
              "574000032:0|13.0 574999999:1|12.2");
}

// Each case starts from empty tables and an optional own_mmsi setting. If the fix is stored, the
// only row is its MMSI marked own; otherwise no row exists.
TEST_F(AisStoreTest, OwnShipFixesStandUnderTheSettingOrWithoutOne) {
    struct Case {
        const char* what;
        std::optional<std::uint32_t> setting;
        TargetReport report;
        bool stored;
    };
    // A report flagged is_own, taken in these tests as the own transponder's sentence, under MMSI
    // 111.
    TargetReport vdo = position_report(111, kT0);
    vdo.is_own = true;
    const Case cases[] = {
        {"no setting, MMSI not known", std::nullopt, own_gps_fix(0, kT0, 12.0, 109.0), true},
        {"no setting, MMSI from a VDO sentence", std::nullopt, own_gps_fix(111, kT0, 12.0, 109.0), true},
        {"under the setting", 222, own_gps_fix(222, kT0, 12.0, 109.0, true), true},
        {"under another MMSI", 222, own_gps_fix(111, kT0, 12.0, 109.0), false},
        {"MMSI not known while one is set", 222, own_gps_fix(0, kT0, 12.0, 109.0), false},
        // Built under the setting before it was cleared: the own ship's
        // position would go to that vessel again, and mark it own for good.
        {"no setting, built under a setting since cleared", std::nullopt, own_gps_fix(111, kT0, 12.0, 109.0, true),
         false},
        // The own transponder's sentence is believed: its MMSI is its own.
        {"a VDO report of another MMSI", 222, vdo, true},
    };
    for (const Case& c : cases) {
        // Clears the rows, samples and setting so no case sees what an earlier case wrote.
        exec("DELETE FROM ais_targets; DELETE FROM ais_track_samples; DELETE FROM app_settings");
        if (c.setting) {
            ASSERT_TRUE(store_own_mmsi(store, *c.setting).ok());
        }
        auto result = upsert_target(store, c.report);
        ASSERT_TRUE(result.ok()) << c.what << ": " << result.error();
        EXPECT_EQ(*result, c.stored) << c.what;
        // group_concat over no rows gives NULL, so COALESCE turns an empty table into "none".
        EXPECT_EQ(query_text("SELECT COALESCE(group_concat(mmsi || ':' || is_own), 'none') FROM ais_targets"),
                  c.stored ? std::to_string(c.report.mmsi) + ":1" : "none")
            << c.what;
    }
}

// A vessel once marked own stays marked, except the own ship's former
// identity that only its GPS fixes built: the AIS of a real vessel of that
// MMSI shows it as the vessel it is, placed and moving only as its own
// reports say, never where the own ship's GPS left the row. Nothing that is
// still the own ship's loses its mark or its position.
TEST_F(AisStoreTest, OnlyAnAisReportOfAFormerOwnIdentityBuiltByGpsUnmarksIt) {
    constexpr std::uint32_t kFormer = 574999999;
    constexpr std::uint32_t kTransponder = 574110001;
    // The own ship's GPS at 12.0 N 109.0 E making 5.0 kn on 90 degrees.
    const auto gps_fix = [](std::uint32_t mmsi, UtcTime at, bool from_setting) {
        TargetReport fix = own_gps_fix(mmsi, at, 12.0, 109.0, from_setting);
        fix.cog = 90.0;
        fix.sog = 5.0;
        fix.heading = 91.0;
        return fix;
    };
    // Makes mmsi the own MMSI and writes a GPS fix under it. Unless then equals mmsi, it then
    // moves the setting to then, and a nullopt then clears it.
    const auto own_identity = [&](std::uint32_t mmsi, std::optional<std::uint32_t> then) {
        ASSERT_TRUE(store_own_mmsi(store, mmsi).ok());
        ASSERT_TRUE(upsert_target(store, gps_fix(mmsi, kT0, true)).ok());
        if (then != mmsi) {
            ASSERT_TRUE(store_own_mmsi(store, then).ok());
        }
    };
    // Takes the report by value so the shared vdo and position reports stay unchanged.
    const auto class_b = [](TargetReport report) {
        report.ship_class = "class_b";
        return report;
    };
    TargetReport vdo = position_report(kTransponder, kT0 + seconds{1}, 13.0, 110.0);
    vdo.is_own = true;
    TargetReport former_vdo = position_report(kFormer, kT0 + seconds{1}, 13.0, 110.0);
    former_vdo.is_own = true;
    // A position report whose course and heading are not available.
    TargetReport bare_position = position_report(kFormer, kT0 + seconds{1}, 13.0, 110.0);
    bare_position.cog.reset();
    bare_position.heading.reset();
    // Position (lat, lon), course, speed, heading and position time after
    // the report.
    constexpr const char* kReported = "13.0|110.0|45.0|8.5|44.0|'2025-03-01T08:00:01.000Z'";
    constexpr const char* kGps = "12.0|109.0|90.0|5.0|91.0|'2025-03-01T08:00:00.000Z'";
    constexpr const char* kNowhere = "NULL|NULL|NULL|NULL|NULL|NULL";
    // own_after and position_after give the row's is_own and its kReported-style columns after
    // before() and report have run.
    struct Case {
        const char* what;
        std::function<void()> before;
        TargetReport report;
        bool own_after;
        const char* position_after;
    };
    // Traced: in "former identity, its name only" the former identity's GPS position is gone and
    // the name report brings none, so the row is kNowhere and unmarked. In "the set own MMSI, a
    // name only" the identity is still own, so it keeps the GPS position kGps.
    const Case cases[] = {
        {"former identity, changed", [&] { own_identity(kFormer, 574999998); },
         position_report(kFormer, kT0 + seconds{1}, 13.0, 110.0), false, kReported},
        {"former identity, cleared", [&] { own_identity(kFormer, std::nullopt); },
         position_report(kFormer, kT0 + seconds{1}, 13.0, 110.0), false, kReported},
        {"former identity, its name only", [&] { own_identity(kFormer, std::nullopt); },
         static_report(kFormer, kT0 + seconds{1}, "SEA STAR"), false, kNowhere},
        {"former identity, a position without course or heading", [&] { own_identity(kFormer, std::nullopt); },
         bare_position, false, "13.0|110.0|NULL|8.5|NULL|'2025-03-01T08:00:01.000Z'"},
        {"the set own MMSI", [&] { own_identity(kFormer, kFormer); },
         position_report(kFormer, kT0 + seconds{1}, 13.0, 110.0), true, kReported},
        {"the set own MMSI, a name only", [&] { own_identity(kFormer, kFormer); },
         static_report(kFormer, kT0 + seconds{1}, "SEA STAR"), true, kGps},
        {"the own transponder's sentence of the former identity", [&] { own_identity(kFormer, std::nullopt); },
         former_vdo, true, kReported},
        {"the GPS stand-in without an own MMSI",
         [&] { ASSERT_TRUE(upsert_target(store, gps_fix(0, kT0, false)).ok()); },
         position_report(0, kT0 + seconds{1}, 13.0, 110.0), true, kReported},
        {"the GPS stand-in without an own MMSI, a name only",
         [&] { ASSERT_TRUE(upsert_target(store, gps_fix(0, kT0, false)).ok()); },
         static_report(0, kT0 + seconds{1}, "SEA STAR"), true, kGps},
        {"the own transponder's MMSI",
         [&] {
             ASSERT_TRUE(upsert_target(store, vdo).ok());
             ASSERT_TRUE(upsert_target(store, own_gps_fix(kTransponder, kT0 + seconds{2}, 12.0, 109.0)).ok());
         },
         position_report(kTransponder, kT0 + seconds{3}, 13.0, 110.0), true,
         "13.0|110.0|45.0|8.5|44.0|'2025-03-01T08:00:03.000Z'"},
        {"a class B own transponder's MMSI",
         [&] {
             ASSERT_TRUE(upsert_target(store, class_b(vdo)).ok());
             ASSERT_TRUE(upsert_target(store, own_gps_fix(kTransponder, kT0 + seconds{2}, 12.0, 109.0)).ok());
         },
         class_b(position_report(kTransponder, kT0 + seconds{3}, 13.0, 110.0)), true,
         "13.0|110.0|45.0|8.5|44.0|'2025-03-01T08:00:03.000Z'"},
    };
    for (const Case& c : cases) {
        exec("DELETE FROM ais_targets; DELETE FROM ais_track_samples; DELETE FROM app_settings");
        // before() rebuilds the history of the case after the tables were emptied.
        c.before();
        ASSERT_TRUE(upsert_target(store, c.report).ok()) << c.what;
        const std::string mmsi = std::to_string(c.report.mmsi);
        EXPECT_EQ(query_text("SELECT is_own || '' FROM ais_targets WHERE mmsi = " + mmsi), c.own_after ? "1" : "0")
            << c.what;
        EXPECT_EQ(query_text("SELECT quote(lat) || '|' || quote(lon) || '|' || quote(cog) || '|' || quote(sog) || "
                             "'|' || quote(heading) || '|' || quote(position_at) FROM ais_targets WHERE mmsi = " +
                             mmsi),
                  c.position_after)
            << c.what;
        // The live picture lists the vessel as what it now is, and a vessel
        // without a position of its own not at all.
        auto live = live_targets(store, "2025-01-01T00:00:00Z", 10);
        ASSERT_TRUE(live.ok()) << live.error();
        const auto listed = std::find_if(live->begin(), live->end(),
                                         [&](const AisTarget& t) { return t.mmsi == c.report.mmsi; });
        // Compares the text of the expectation, so any kNowhere string matches whatever its
        // address.
        if (std::string_view(c.position_after) == kNowhere) {
            EXPECT_EQ(listed, live->end()) << c.what;
            continue;
        }
        ASSERT_NE(listed, live->end()) << c.what;
        EXPECT_EQ(listed->is_own, c.own_after) << c.what;
    }
}

// Each value is rejected with an error quoting it, and the refusal comes before any write, so
// ais_targets stays empty.
TEST_F(AisStoreTest, UnreadableOwnMmsiSettingRefusesEveryReport) {
    for (const char* value : {"-5", "", "+", "4294967296", " 5", "12a", "0x10"}) {
        // OR REPLACE lets each value take the place of the one before under the same key.
        exec(std::string("INSERT OR REPLACE INTO app_settings (key, value) VALUES ('own_mmsi', '") + value + "')");
        auto result = upsert_target(store, position_report(kVessel, kT0));
        ASSERT_FALSE(result.ok()) << value;
        EXPECT_EQ(result.error(), std::string("own MMSI setting is not a number: ") + value);
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM ais_targets"), 0);
    // 4294967295 is the largest 32-bit unsigned value and is accepted, while 4294967296 above was
    // one past it.
    exec("UPDATE app_settings SET value = '4294967295'");
    EXPECT_TRUE(upsert_target(store, position_report(kVessel, kT0)).ok());
}

TEST_F(AisStoreTest, UnreadableLatestSampleTimeFailsTheReportWhole) {
    // Creates the row without a position, so the report that fails can be seen not to touch it.
    ASSERT_TRUE(upsert_target(store, static_report(kVessel, kT0, "SEA STAR")).ok());
    exec("INSERT INTO ais_track_samples (mmsi, sampled_at, lat, lon) VALUES (574220002, 'garbage', 1, 2)");
    // Five minutes later with a position: the upsert reads the latest sample time, and its parse
    // error becomes the whole result.
    auto result = upsert_target(store, position_report(kVessel, kT0 + minutes{5}));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "invalid time garbage: input contains invalid characters");
    // Neither the position nor last_seen_at of the failed report was written.
    EXPECT_EQ(query_text("SELECT quote(lat) || '|' || last_seen_at FROM ais_targets"),
              "NULL|2025-03-01T08:00:00.000Z");
    // A report without a position does not look at the track.
    EXPECT_TRUE(upsert_target(store, static_report(kVessel, kT0 + minutes{6}, "SEA STAR")).ok());
}

// A trigger makes the sample insert abort. The new position and the new name written in the same
// upsert must be undone with it.
TEST_F(AisStoreTest, FailingStatementInsideTheUpsertLeavesTheRowUnchanged) {
    ASSERT_TRUE(*upsert_target(store, position_report(kVessel, kT0)));
    const std::string before = row_of(*this, kVessel);
    exec("CREATE TRIGGER refuse_samples BEFORE INSERT ON ais_track_samples "
         "BEGIN SELECT RAISE(ABORT, 'sample refused for the test'); END;");

    TargetReport moved = position_report(kVessel, kT0 + minutes{3}, 13.0, 110.0);
    moved.name = "NEW NAME";
    // Three minutes after the only sample, so this report would be sampled and reaches the
    // refusing trigger.
    auto result = upsert_target(store, moved);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "sample refused for the test");
    EXPECT_EQ(row_of(*this, kVessel), before);
    // Still only the sample from before the trigger.
    EXPECT_EQ(samples_of(kVessel), 1);

    // The connection is usable again at once.
    exec("DROP TRIGGER refuse_samples");
    // The same report now succeeds and is sampled, so nothing of the aborted attempt remains in
    // the way.
    EXPECT_TRUE(*upsert_target(store, moved));
    EXPECT_EQ(query_text("SELECT name FROM ais_targets"), "NEW NAME");
}

TEST_F(AisStoreTest, TextInARealColumnFailsTheUpsert) {
    ASSERT_TRUE(upsert_target(store, position_report(kVessel, kT0)).ok());
    // Stores text in cog, so reading the row back during the next upsert fails.
    exec("UPDATE ais_targets SET cog = 'north'");
    auto result = upsert_target(store, position_report(kVessel, kT0 + minutes{1}));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "Invalid column type Text at index: 3, name: cog");
    // The report a minute later would have been sampled by the minute rule; the failure also kept
    // that sample out.
    EXPECT_EQ(samples_of(kVessel), 1);
}

TEST_F(AisStoreTest, PoisonedLockRefusesEveryOperation) {
    // The guard is still held when the exception leaves the scope, which poisons the store's lock.
    std::thread([&] {
        try {
            auto guard = lock_ais_store(store);
            throw std::runtime_error("a holder failed");
        } catch (const std::runtime_error&) {
        }
    }).join();
    // The copy is refused as well, so copies of an AisStore share the lock and its poisoned state.
    AisStore copy = store;
    auto result = upsert_target(copy, position_report(kVessel, kT0));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "AIS database lock poisoned");
}

TEST_F(AisStoreTest, ReopeningKeepsRowsAndRunsInWalWithNormalSync) {
    ASSERT_TRUE(upsert_target(store, position_report(kVessel, kT0)).ok());
    // Replacing store with an empty one drops the open handle before the same file is opened
    // again.
    store = AisStore{};
    auto reopened = open_ais_store(dir.file("ais.sqlite3"));
    ASSERT_TRUE(reopened.ok());
    store = std::move(reopened).value();
    EXPECT_EQ(count("SELECT COUNT(*) FROM ais_targets"), 1);
    EXPECT_EQ(query_text("PRAGMA journal_mode"), "wal");
    // SQLite reports synchronous NORMAL as 1.
    EXPECT_EQ(count("PRAGMA synchronous"), 1);  // NORMAL
}

}  // namespace
}  // namespace sondrel
