/*
 * Tests apply_gps_fix, which folds each GpsFix into an OwnShipState and returns a TargetReport
 * only when an own-ship report is due. The first position is reported at once and later ones no
 * sooner than 2 s after the previous report. A position held back by that rhythm stays pending and
 * goes out with a later fix if no more than 10 s have passed. Speed, course and heading join a
 * report only while they are at most 10 s old. replay_log drives the same function from recorded
 * receiver logs, one batch per RMC epoch.
 */
#include "nmea/nmea_line.hpp"
#include "nmea/own_ship.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace sondrel {
namespace {

using namespace std::chrono;

// All-ones value that does not fit 32 bits. The MMSI case table shows that such values, like 1 <<
// 32, count as no MMSI, while 0 is taken as given.
constexpr std::uint64_t kNoMmsi = ~std::uint64_t{0};
// Fixed UTC instant that every test offsets with durations, so the expected times stay exact.
const UtcTime kStart = UtcTime{sys_days{2025y / 3 / 1}} + hours{8};

// Only the position is set; speed, course and heading stay empty, so reports cannot pick up motion
// values from this fix.
GpsFix position_fix(double lat = 12.5, double lon = 109.2) {
    GpsFix fix;
    fix.position = GpsPosition{lat, lon};
    return fix;
}

// Heading-only fix: it carries no position, so it can complete a pending report but never start
// one.
GpsFix heading_fix(double heading) {
    GpsFix fix;
    fix.heading = heading;
    return fix;
}

// Reports fall at 0, 2, 4 and 6 s because odd seconds are only 1 s after a report. The final probe
// at 7.999 s is 1.999 s after the report at 6 s, so it is still refused.
TEST(OwnShip, ReportsAtTheFirstPositionAndThenEveryTwoSeconds) {
    OwnShipState state;
    std::vector<int> reported_at;
    for (int second = 0; second <= 6; ++second) {
        if (apply_gps_fix(state, position_fix(), kStart + seconds{second}, kNoMmsi, kNoMmsi)) {
            reported_at.push_back(second);
        }
    }
    EXPECT_EQ(reported_at, (std::vector<int>{0, 2, 4, 6}));
    // 1.999 s after the last report is not yet due.
    EXPECT_FALSE(apply_gps_fix(state, position_fix(), kStart + milliseconds{7999}, kNoMmsi, kNoMmsi));
}

// Speed, course or heading alone never make a report and leave nothing pending.
TEST(OwnShip, MotionValuesWithoutAPositionMakeNoReport) {
    OwnShipState state;
    GpsFix motion;
    motion.sog = 4.0;
    motion.cog = 90.0;
    EXPECT_FALSE(apply_gps_fix(state, motion, kStart, kNoMmsi, kNoMmsi));
    EXPECT_FALSE(apply_gps_fix(state, heading_fix(10), kStart, kNoMmsi, kNoMmsi));
    EXPECT_FALSE(state.pending);
}

// Speed and course arrive at t=0 and heading at t=1; the position comes at t=11. The first two are
// then 11 s old and dropped, while the heading is exactly 10 s old and kept, so the age limit
// includes 10 s.
TEST(OwnShip, ReportCarriesOnlyFreshMotionValues) {
    OwnShipState state;
    GpsFix motion;
    motion.sog = 6.5;
    motion.cog = 45.0;
    (void)apply_gps_fix(state, motion, kStart, kNoMmsi, kNoMmsi);
    (void)apply_gps_fix(state, heading_fix(270.0), kStart + seconds{1}, kNoMmsi, kNoMmsi);

    const auto report = apply_gps_fix(state, position_fix(), kStart + seconds{11}, kNoMmsi, kNoMmsi);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->sog, std::nullopt);  // 11 s old
    EXPECT_EQ(report->cog, std::nullopt);
    EXPECT_EQ(report->heading, 270.0);  // exactly 10 s old
    EXPECT_EQ(report->lat, 12.5);
    EXPECT_EQ(report->lon, 109.2);
    EXPECT_EQ(report->last_seen_at, kStart + seconds{11});
    EXPECT_EQ(report->ship_class, "unknown");
    EXPECT_TRUE(report->is_own);
    EXPECT_EQ(report->nav_status, std::nullopt);
    EXPECT_EQ(report->source_device_id, std::nullopt);
}

// A 32-bit own setting wins and sets mmsi_from_setting. Otherwise a 32-bit value from VDO is used.
// If neither is usable, the MMSI is 0 and the fallback name appears.
TEST(OwnShip, MmsiAndNameFollowWhatIsKnown) {
    struct Case {
        std::uint64_t own;
        std::uint64_t vdo;
        std::uint32_t mmsi;
        std::optional<std::string> name;
        bool from_setting;  // the store drops such a report once the setting is cleared
    };
    // The last case ignores the own value 1 << 32 because it overflows 32 bits, and takes the VDO
    // value 0. It therefore gets no fallback name and is not from the setting.
    for (const Case& c : {Case{kNoMmsi, kNoMmsi, 0, std::string("Tàu mình (GPS)"), false},
                          Case{574110001, kNoMmsi, 574110001, std::nullopt, true},
                          Case{kNoMmsi, 574220002, 574220002, std::nullopt, false},
                          Case{574110001, 574220002, 574110001, std::nullopt, true},
                          Case{std::uint64_t{1} << 32, 0, 0, std::nullopt, false}}) {
        OwnShipState state;
        const auto report = apply_gps_fix(state, position_fix(), kStart, c.own, c.vdo);
        ASSERT_TRUE(report);
        EXPECT_EQ(report->mmsi, c.mmsi);
        EXPECT_EQ(report->name, c.name);
        EXPECT_TRUE(report->from_own_gps);
        EXPECT_EQ(report->mmsi_from_setting, c.from_setting) << c.own << ' ' << c.vdo;
    }
}

// A fix timed 30 s before the last report still counts as due, so a clock stepping back cannot
// block reports.
TEST(OwnShip, ClockGoingBackMakesAReportDue) {
    OwnShipState state;
    ASSERT_TRUE(apply_gps_fix(state, position_fix(), kStart, kNoMmsi, kNoMmsi));
    ASSERT_TRUE(apply_gps_fix(state, position_fix(), kStart - seconds{30}, kNoMmsi, kNoMmsi));
}

// The pending position dates from t+1 s. The heading an hour later finds it far past 10 s old and
// discards it instead of reporting it with a new time.
TEST(OwnShip, HeldBackPositionIsNotReportedLaterAsCurrent) {
    OwnShipState state;
    ASSERT_TRUE(apply_gps_fix(state, position_fix(10, 100), kStart, kNoMmsi, kNoMmsi));
    // Held back by the 2-second rhythm; then the link goes quiet.
    ASSERT_FALSE(apply_gps_fix(state, position_fix(10.001, 100.001), kStart + seconds{1}, kNoMmsi, kNoMmsi));
    ASSERT_TRUE(state.pending);

    // An hour later the first sentence after a reconnect is a heading.
    EXPECT_FALSE(apply_gps_fix(state, heading_fix(90), kStart + hours{1}, kNoMmsi, kNoMmsi));
    EXPECT_FALSE(state.pending);
    // The next position is reported with its own time.
    const auto report = apply_gps_fix(state, position_fix(11, 101), kStart + hours{1} + seconds{1}, kNoMmsi,
                                      kNoMmsi);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->lat, 11.0);
    EXPECT_EQ(report->heading, 90.0);
}

// The held position at t+1 s is exactly 10 s old when the heading arrives at t+11 s, so it is
// reported, timed at the heading's arrival. At 11.001 s it is 10.001 s old and dropped.
TEST(OwnShip, HeldBackPositionWithinTenSecondsIsStillReported) {
    OwnShipState state;
    ASSERT_TRUE(apply_gps_fix(state, position_fix(10, 100), kStart, kNoMmsi, kNoMmsi));
    ASSERT_FALSE(apply_gps_fix(state, position_fix(10.5, 100), kStart + seconds{1}, kNoMmsi, kNoMmsi));
    const auto report = apply_gps_fix(state, heading_fix(90), kStart + seconds{11}, kNoMmsi, kNoMmsi);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->lat, 10.5);
    EXPECT_EQ(report->last_seen_at, kStart + seconds{11});
    // One millisecond more and the same position is dropped.
    OwnShipState late;
    ASSERT_TRUE(apply_gps_fix(late, position_fix(10, 100), kStart, kNoMmsi, kNoMmsi));
    ASSERT_FALSE(apply_gps_fix(late, position_fix(10.5, 100), kStart + seconds{1}, kNoMmsi, kNoMmsi));
    EXPECT_FALSE(apply_gps_fix(late, heading_fix(90), kStart + milliseconds{11'001}, kNoMmsi, kNoMmsi));
}

// A receiver log replayed as one batch per second (each RMC opens a new
// epoch), the way a link worker sees it.
std::vector<TargetReport> replay_log(const std::string& name, std::uint64_t own_mmsi) {
    // SONDREL_FIXTURES is a path supplied at build time.
    std::ifstream log(std::string(SONDREL_FIXTURES) + "/nmea/" + name);
    EXPECT_TRUE(log.good()) << name;
    OwnShipState state;
    std::vector<TargetReport> reports;
    // Starts one second early so that the first RMC moves the batch time onto kStart.
    UtcTime batch_time = kStart - seconds{1};
    std::string line;
    while (std::getline(log, line)) {
        const auto parsed = parse_nmea_line(line);
        // Lines with a missing or bad checksum never reach the own-ship state.
        if (!parsed || parsed->checksum != ChecksumStatus::Ok) continue;
        // Index 3 is where the three-letter type begins after the start character and two-letter
        // talker, as in "$GPRMC,", so each RMC opens a new one-second epoch.
        if (parsed->sentence.find("RMC,") == 3) batch_time += seconds{1};
        const SentenceClass c = classify_sentence(parsed->sentence);
        if (const auto* gps = std::get_if<GpsSentence>(&c)) {
            if (auto report = apply_gps_fix(state, gps->fix, batch_time, own_mmsi, kNoMmsi)) {
                reports.push_back(std::move(*report));
            }
        }
    }
    return reports;
}

TEST(OwnShipFromReceiverLogs, GnssReceiverGivesAReportEveryTwoSeconds) {
    // 61 one-second epochs give reports at epochs 0, 2, …, 60, which makes 31.
    const auto reports = replay_log("ublox-neo-m9n-nmea.log", 366000001);
    ASSERT_EQ(reports.size(), 31u);  // 61 epochs
    for (const TargetReport& r : reports) {
        EXPECT_NEAR(*r.lat, 38.1105, 0.001);
        EXPECT_NEAR(*r.lon, -122.6269, 0.001);
        EXPECT_EQ(r.mmsi, 366000001u);
        EXPECT_TRUE(r.is_own);
        EXPECT_EQ(r.cog, std::nullopt);  // standing still: the receiver gives no course
        ASSERT_TRUE(r.sog);
        EXPECT_LT(*r.sog, 1.0);
    }
    EXPECT_EQ(reports[1].last_seen_at - reports[0].last_seen_at, seconds{2});
}

TEST(OwnShipFromReceiverLogs, MixedAisAndGpsLogGivesOwnReports) {
    const auto reports = replay_log("ais-nmea.log", kNoMmsi);
    // 164 epochs at one report per two seconds give 82 reports.
    ASSERT_EQ(reports.size(), 82u);  // 164 epochs
    EXPECT_NEAR(*reports.front().lat, 52.0 + 50.53669 / 60, 1e-9);
    EXPECT_NEAR(*reports.front().lon, 5.0 + 42.34920 / 60, 1e-9);
    // No MMSI is passed from either source, so the report gets MMSI 0 and the fallback name.
    EXPECT_EQ(reports.front().mmsi, 0u);
    EXPECT_EQ(reports.front().name, "Tàu mình (GPS)");
    EXPECT_NEAR(*reports.front().sog, 0.020, 1e-12);
}

}  // namespace
}  // namespace sondrel
