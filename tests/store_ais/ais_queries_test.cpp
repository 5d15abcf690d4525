/*
 * Tests the AIS store's read queries and its own-MMSI and purge writes against a fresh database
 * that the AisStoreTest fixture opens for each test. Rows are built either through upsert_target,
 * as the application writes them, or by raw SQL through exec, which can reach states upsert never
 * makes: a missing position time, text in a number column, a setting that is not a number. Results
 * are read back through the query functions or straight from the tables with query_text and count.
 * The helpers below seed track samples, poison the store lock and list MMSIs in result order.
 */
#include "store/ais_queries.hpp"
#include "store/ais_upsert.hpp"

#include "ais_store_fixture.hpp"

#include <stdexcept>
#include <thread>

namespace sondrel {
namespace {

using namespace std::chrono;
using testing::AisStoreTest;
using testing::position_report;
using testing::static_report;
using testing::utc;

// Adds `count` samples one minute apart from 2025-01-01T00:00:00.000Z on,
// latitude = the sample's index.
void add_samples(AisStoreTest& t, std::uint32_t mmsi, int count) {
    // The recursive CTE yields i = 0 to count - 1, and the seed row 0 is never filtered, so count
    // must be at least 1; '%f' writes seconds with milliseconds, so i = 2 gives
    // 2025-01-01T00:02:00.000Z with lat 2.
    t.exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < " +
           std::to_string(count) +
           ") INSERT INTO ais_track_samples (mmsi, sampled_at, lat, lon) "
           "SELECT " +
           std::to_string(mmsi) + ", strftime('%Y-%m-%dT%H:%M:%fZ', '2025-01-01', '+' || i || ' minutes'), i, 0 "
           "FROM n");
}

// A thread takes the store lock and throws while the guard is held, so the guard is released
// during unwinding; later lock_ais_store calls then fail with "AIS database lock poisoned". The
// join keeps the captured reference valid and makes the poisoning complete before the test goes
// on.
void poison(const AisStore& store) {
    std::thread([&] {
        try {
            auto guard = lock_ais_store(store);
            throw std::runtime_error("a holder failed");
        } catch (const std::runtime_error&) {
        }
    }).join();
}

// Keeps result order, so comparisons check both which targets came back and their sequence.
std::vector<std::uint32_t> mmsis_of(const std::vector<AisTarget>& targets) {
    std::vector<std::uint32_t> out;
    for (const AisTarget& t : targets) out.push_back(t.mmsi);
    return out;
}

// 1001 sits exactly on the cutoff and is kept, while 1002 is one millisecond earlier and dropped;
// all three cutoff spellings name the same instant.
TEST_F(AisStoreTest, LiveTargetsCutoffIsInclusiveWhateverItsZone) {
    ASSERT_TRUE(upsert_target(store, position_report(1001, utc("2025-01-01T00:00:00Z"))).ok());
    ASSERT_TRUE(upsert_target(store, position_report(1002, utc("2024-12-31T23:59:59.999Z"))).ok());
    // Z, a +07:00 offset, and lowercase letters with surrounding spaces and milliseconds: the
    // cutoff is parsed to UTC before it is compared, not compared as text.
    for (const char* cutoff : {"2025-01-01T00:00:00Z", "2025-01-01T07:00:00+07:00", " 2025-01-01t00:00:00.000z "}) {
        auto live = live_targets(store, cutoff, 2000);
        ASSERT_TRUE(live.ok()) << live.error();
        EXPECT_EQ(mmsis_of(*live), (std::vector<std::uint32_t>{1001})) << cutoff;
    }
}

// Checks a cutoff that falls in the middle of an hour rather than on a whole hour.
TEST_F(AisStoreTest, LiveTargetsCutoffInsideAnHour) {
    const std::pair<std::uint32_t, const char*> positions[] = {
        {1, "2025-01-01T09:59:59.999Z"}, {2, "2025-01-01T10:29:59.999Z"}, {3, "2025-01-01T10:30:00.000Z"},
        {4, "2025-01-01T10:59:59.000Z"}, {5, "2025-01-01T11:00:01.000Z"}};
    for (const auto& [mmsi, at] : positions) ASSERT_TRUE(upsert_target(store, position_report(mmsi, utc(at))).ok());
    // A row whose position time is missing counts with its last-seen time.
    exec("INSERT INTO ais_targets (mmsi, lat, lon, ship_class, last_seen_at, updated_at) "
         "VALUES (6, 1, 2, 'class_b', '2025-01-01T10:45:00.000Z', '2025-01-01T10:45:00.000Z')");
    // Cutoff 10:30:00 drops 1 and 2, keeps 3 at exactly the cutoff, 4 and 5 after it, and 6
    // through its last-seen time of 10:45.
    auto live = live_targets(store, "2025-01-01T10:30:00Z", 10);
    ASSERT_TRUE(live.ok()) << live.error();
    // Newest first: 5 at 11:00:01, 4 at 10:59:59, 6 at 10:45, 3 at 10:30.
    EXPECT_EQ(mmsis_of(*live), (std::vector<std::uint32_t>{5, 4, 6, 3}));
}

// A non-ASCII name and the is_own flag round-trip; the fields follow AisTarget's order, with
// position_at written to milliseconds.
TEST_F(AisStoreTest, LiveTargetsReadsEveryColumn) {
    TargetReport report = position_report(574110001, utc("2025-01-01T10:00:00Z"), 12.2, 109.22);
    report.name = "Tàu mình";
    report.is_own = true;
    ASSERT_TRUE(upsert_target(store, report).ok());
    auto live = live_targets(store, "2025-01-01T00:00:00Z", 10);
    ASSERT_TRUE(live.ok());
    ASSERT_EQ(live->size(), 1u);
    const AisTarget expected{574110001, "Tàu mình", true, "class_a", 12.2, 109.22, 45.0, 8.5, 44.0,
                             "UnderWayUsingEngine", "2025-01-01T10:00:00.000Z"};
    EXPECT_EQ(live->front(), expected);
}

TEST_F(AisStoreTest, LiveTargetsNewestFirstUpToTheLimit) {
    // 2,500 live vessels, one position per second.
    exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < 2500) "
         "INSERT INTO ais_targets (mmsi, lat, lon, ship_class, last_seen_at, position_at, updated_at) "
         "SELECT 200000000 + i, 10, 100, 'class_a', "
         "strftime('%Y-%m-%dT%H:%M:%fZ', '2025-01-01', '+' || i || ' seconds'), "
         "strftime('%Y-%m-%dT%H:%M:%fZ', '2025-01-01', '+' || i || ' seconds'), "
         "strftime('%Y-%m-%dT%H:%M:%fZ', '2025-01-01', '+' || i || ' seconds') FROM n");
    // Limit 2000 of 2500 rows newest first: the front is i = 2499, and the back is i = 2499 - 1999
    // = 500.
    auto live = live_targets(store, "2024-12-31T00:00:00Z", 2000);
    ASSERT_TRUE(live.ok()) << live.error();
    ASSERT_EQ(live->size(), 2000u);
    EXPECT_EQ(live->front().mmsi, 200002499u);
    EXPECT_EQ(live->back().mmsi, 200000500u);
    // A limit of 0 returns an empty result rather than an error.
    EXPECT_TRUE(live_targets(store, "2024-12-31T00:00:00Z", 0)->empty());
}

// A static report has no lat or lon, so the row stays out of live targets and out of the own
// position even though it is marked own and matches the setting.
TEST_F(AisStoreTest, VesselWithoutPositionIsNeverLiveNorOwn) {
    TargetReport named = static_report(574110001, utc("2025-01-01T10:00:00Z"), "NO FIX");
    named.is_own = true;
    ASSERT_TRUE(upsert_target(store, named).ok());
    ASSERT_TRUE(store_own_mmsi(store, 574110001).ok());
    EXPECT_TRUE(live_targets(store, "2000-01-01T00:00:00Z", 2000)->empty());
    EXPECT_EQ(*latest_own_position(store), std::nullopt);
}

// The raw insert leaves position_at, name and cog unset; the query fills position_at from
// last_seen_at and keeps the others empty.
TEST_F(AisStoreTest, PositionTimeFallsBackToLastSeen) {
    exec("INSERT INTO ais_targets (mmsi, lat, lon, ship_class, last_seen_at, updated_at) "
         "VALUES (7, 1, 2, 'class_b', '2025-01-01T00:00:00.000Z', '2025-01-01T00:00:00.000Z')");
    auto live = live_targets(store, "2025-01-01T00:00:00Z", 1);
    ASSERT_TRUE(live.ok());
    ASSERT_EQ(live->size(), 1u);
    EXPECT_EQ(live->front().position_at, "2025-01-01T00:00:00.000Z");
    EXPECT_EQ(live->front().name, std::nullopt);
    EXPECT_EQ(live->front().cog, std::nullopt);
}

// The lock is poisoned first, so the three parse errors below show that time text is parsed before
// the lock is taken; otherwise each call would report the lock error instead.
TEST_F(AisStoreTest, MalformedTimeFailsBeforeTheDatabaseIsTouched) {
    poison(store);
    auto live = live_targets(store, "yesterday", 2000);
    ASSERT_FALSE(live.ok());
    EXPECT_EQ(live.error(), "invalid time yesterday: input contains invalid characters");
    EXPECT_EQ(track_summary(store, "2025-01-01T00:00:00Z", "soon").error(),
              "invalid time soon: input contains invalid characters");
    // An empty from-time fails as premature end of input, even with a valid to-time.
    EXPECT_EQ(load_track_samples(store, {1}, "", "2025-01-01T00:00:00Z").error(),
              "invalid time : premature end of input");
    // A good time then meets the poisoned lock.
    EXPECT_EQ(live_targets(store, "2025-01-01T00:00:00Z", 1).error(), "AIS database lock poisoned");
    // Calls that take no time text meet the poisoned lock directly.
    EXPECT_EQ(latest_own_position(store).error(), "AIS database lock poisoned");
    EXPECT_EQ(store_stats(store).error(), "AIS database lock poisoned");
    EXPECT_EQ(store_own_mmsi(store, 1).error(), "AIS database lock poisoned");
    EXPECT_EQ(purge_track_samples(store, UtcTime{}).error(), "AIS database lock poisoned");
}

// SQLite's dynamic typing lets text sit in lat; the read then fails, and vessel 2's good row is
// not returned either.
TEST_F(AisStoreTest, RowThatCannotBeReadFailsTheWholeQuery) {
    ASSERT_TRUE(upsert_target(store, position_report(1, utc("2025-01-01T00:00:00Z"))).ok());
    ASSERT_TRUE(upsert_target(store, position_report(2, utc("2025-01-01T00:00:01Z"))).ok());
    exec("UPDATE ais_targets SET lat = 'north' WHERE mmsi = 1");
    auto live = live_targets(store, "2000-01-01T00:00:00Z", 10);
    ASSERT_FALSE(live.ok());
    EXPECT_EQ(live.error(), "Invalid column type Text at index: 4, name: lat");
}

// With no rows at all, the own position is an empty optional, not an error.
TEST_F(AisStoreTest, OwnPositionPrefersTheOwnMmsiRow) {
    EXPECT_EQ(*latest_own_position(store), std::nullopt);

    TargetReport other_own = position_report(111, utc("2025-01-01T12:00:00Z"));
    other_own.is_own = true;
    ASSERT_TRUE(upsert_target(store, other_own).ok());
    ASSERT_TRUE(upsert_target(store, position_report(222, utc("2025-01-01T11:00:00Z"))).ok());
    // Without a setting, the row marked own is chosen, and 222 is ignored although it has a
    // position.
    EXPECT_EQ(latest_own_position(store)->value().mmsi, 111u);  // marked own, no setting

    ASSERT_TRUE(store_own_mmsi(store, 222).ok());
    EXPECT_EQ(latest_own_position(store)->value().mmsi, 222u);  // older, but the setting's vessel

    // A setting that does not parse as a number fails the query instead of falling back to a
    // marked row.
    exec("UPDATE app_settings SET value = 'abc'");
    EXPECT_EQ(latest_own_position(store).error(), "own MMSI setting is not a number: abc");
}

TEST_F(AisStoreTest, StoreStatsOfANewAndAFilledDatabase) {
    auto empty = store_stats(store);
    ASSERT_TRUE(empty.ok()) << empty.error();
    // The reported path is the file the fixture opened.
    EXPECT_EQ(empty->db_path, dir.file("ais.sqlite3"));
    EXPECT_EQ(empty->own_mmsi, std::nullopt);
    EXPECT_EQ(empty->vessel_count, 0u);
    EXPECT_EQ(empty->sample_count, 0u);
    EXPECT_EQ(empty->oldest_sample_at, std::nullopt);
    EXPECT_EQ(empty->newest_sample_at, std::nullopt);

    // Three samples at minutes 0, 1 and 2 give the oldest and newest times checked below; the
    // static report adds the one vessel row.
    add_samples(*this, 5, 3);
    ASSERT_TRUE(upsert_target(store, static_report(5, utc("2025-02-01T00:00:00Z"), "FIVE")).ok());
    ASSERT_TRUE(store_own_mmsi(store, 5).ok());
    auto filled = store_stats(store);
    ASSERT_TRUE(filled.ok());
    EXPECT_EQ(filled->own_mmsi, 5u);
    EXPECT_EQ(filled->vessel_count, 1u);
    EXPECT_EQ(filled->sample_count, 3u);
    EXPECT_EQ(filled->oldest_sample_at, "2025-01-01T00:00:00.000Z");
    EXPECT_EQ(filled->newest_sample_at, "2025-01-01T00:02:00.000Z");

    // A negative value is refused as not a number.
    exec("UPDATE app_settings SET value = '-5'");
    EXPECT_EQ(store_stats(store).error(), "own MMSI setting is not a number: -5");
}

// 1501 samples exceed the 1500 cap by one and are thinned; 1500 samples are at the cap and kept
// whole, as the second track shows.
TEST_F(AisStoreTest, TracksAreThinnedToFifteenHundredKeepingFirstAndLast) {
    add_samples(*this, 10, 1501);
    add_samples(*this, 20, 1500);
    // Neither vessel is own, so tracks come in MMSI order: 10, then 20.
    auto tracks = load_track_samples(store, {10, 20}, "2025-01-01T00:00:00Z", "2025-12-31T00:00:00Z");
    ASSERT_TRUE(tracks.ok()) << tracks.error();
    ASSERT_EQ(tracks->size(), 2u);
    const auto& thinned = (*tracks)[0].samples;
    ASSERT_EQ(thinned.size(), 1500u);
    EXPECT_EQ(thinned.front().lat, 0);
    EXPECT_EQ(thinned.back().lat, 1500);
    EXPECT_EQ(thinned[1].lat, 1);        // (1 x 1500) / 1499 = 1
    EXPECT_EQ(thinned[1499 - 1].lat, 1498);  // (1498 x 1500) / 1499 = 1498
    EXPECT_EQ((*tracks)[1].samples.size(), 1500u);
    EXPECT_EQ((*tracks)[1].samples.back().lat, 1499);
}

// Four vessels with ten samples each at minutes 0 to 9; 998 is marked own and 211 gets a name,
// while 503 and 777 have samples but no target row.
TEST_F(AisStoreTest, TracksComeOwnFirstThenByMmsiWithinTheWindow) {
    for (const std::uint32_t mmsi : {503u, 211u, 998u, 777u}) add_samples(*this, mmsi, 10);
    TargetReport own = static_report(998, utc("2025-02-01T00:00:00Z"), "OWN");
    own.is_own = true;
    ASSERT_TRUE(upsert_target(store, own).ok());
    ASSERT_TRUE(upsert_target(store, static_report(211, utc("2025-02-01T00:00:00Z"), "TWO")).ok());

    // Window of minutes 2 to 4 inclusive; 404 has no samples at all.
    auto tracks = load_track_samples(store, {503, 211, 998, 404, 503}, "2025-01-01T00:02:00Z",
                                     "2025-01-01T07:04:00+07:00");
    // 404 has no samples and the repeated 503 is merged, so five requested MMSIs give three
    // tracks; 777 was never asked for.
    ASSERT_TRUE(tracks.ok()) << tracks.error();
    ASSERT_EQ(tracks->size(), 3u);
    EXPECT_EQ((*tracks)[0].mmsi, 998u);
    EXPECT_TRUE((*tracks)[0].is_own);
    EXPECT_EQ((*tracks)[0].name, "OWN");
    EXPECT_EQ((*tracks)[1].mmsi, 211u);
    EXPECT_EQ((*tracks)[1].name, "TWO");
    EXPECT_EQ((*tracks)[2].mmsi, 503u);
    EXPECT_EQ((*tracks)[2].name, std::nullopt);  // no target row
    EXPECT_FALSE((*tracks)[2].is_own);
    // add_samples writes only time, lat and lon, so the two optional fields stay empty; the window
    // keeps minutes 2, 3 and 4 because 07:04+07:00 is 00:04Z and both ends are inclusive.
    const std::vector<TrackSample> expected{{"2025-01-01T00:02:00.000Z", 2, 0, std::nullopt, std::nullopt},
                                            {"2025-01-01T00:03:00.000Z", 3, 0, std::nullopt, std::nullopt},
                                            {"2025-01-01T00:04:00.000Z", 4, 0, std::nullopt, std::nullopt}};
    EXPECT_EQ((*tracks)[2].samples, expected);

    // An empty MMSI list returns an empty result before either time is parsed, so unparseable
    // times do not fail it.
    auto none = load_track_samples(store, {}, "not a time", "nor this");
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(none->empty());
}

TEST_F(AisStoreTest, TrackSummaryOfAWindow) {
    // 300 has samples at minutes 0 to 4, 100 at 0 to 2, and 200 at 0 and 1.
    add_samples(*this, 300, 5);
    add_samples(*this, 100, 3);
    add_samples(*this, 200, 2);
    TargetReport own = position_report(100, utc("2025-02-01T00:00:00Z"), 11.5, 108.5);
    own.is_own = true;
    exec("INSERT INTO app_settings (key, value) VALUES ('own_mmsi', '100')");
    ASSERT_TRUE(upsert_target(store, own).ok());
    // Removes any sample stored at the upsert's February time, so 100 keeps exactly its three
    // January samples.
    exec("DELETE FROM ais_track_samples WHERE sampled_at >= '2025-02-01'");

    // The window 00:00 to 00:03 is inclusive, so 300 keeps minutes 0 to 3, which gives the count
    // of 4 below.
    auto summary = track_summary(store, "2025-01-01T00:00:00Z", "2025-01-01T00:03:00Z");
    ASSERT_TRUE(summary.ok()) << summary.error();
    ASSERT_EQ(summary->size(), 3u);
    const TrackSummary& first = (*summary)[0];
    EXPECT_EQ(first.mmsi, 100u);  // own first
    EXPECT_TRUE(first.is_own);
    EXPECT_EQ(first.ship_class, "class_a");
    EXPECT_EQ(first.sample_count, 3u);
    EXPECT_EQ(first.first_at, "2025-01-01T00:00:00.000Z");
    EXPECT_EQ(first.last_at, "2025-01-01T00:02:00.000Z");
    // lat and cog come from the target row, not from the samples, whose lat is the sample index.
    EXPECT_EQ(first.lat, 11.5);  // the row's current position
    EXPECT_EQ(first.cog, 45.0);
    // Then the most recent last sample first.
    EXPECT_EQ((*summary)[1].mmsi, 300u);
    EXPECT_EQ((*summary)[1].sample_count, 4u);
    EXPECT_EQ((*summary)[1].ship_class, "unknown");
    EXPECT_EQ((*summary)[1].name, std::nullopt);
    EXPECT_EQ((*summary)[1].lat, std::nullopt);
    EXPECT_EQ((*summary)[2].mmsi, 200u);

    // A window whose start is after its end yields an empty list, not an error.
    auto reversed = track_summary(store, "2025-01-01T00:03:00Z", "2025-01-01T00:00:00Z");
    ASSERT_TRUE(reversed.ok());
    EXPECT_TRUE(reversed->empty());
}

// Three unmarked vessels; 333 is then marked by its own transponder's report.
TEST_F(AisStoreTest, StoreOwnMmsiMovesTheMark) {
    for (const std::uint32_t mmsi : {111u, 222u, 333u}) {
        ASSERT_TRUE(upsert_target(store, position_report(mmsi, utc("2025-01-01T00:00:00Z"))).ok());
    }
    TargetReport vdo = position_report(333, utc("2025-01-01T00:01:00Z"));
    vdo.is_own = true;
    ASSERT_TRUE(upsert_target(store, vdo).ok());
    const std::string marks = "SELECT group_concat(mmsi || ':' || is_own, ' ') FROM "
                              "(SELECT mmsi, is_own FROM ais_targets ORDER BY mmsi)";

    ASSERT_TRUE(store_own_mmsi(store, 111).ok());
    ASSERT_TRUE(store_own_mmsi(store, 222).ok());
    EXPECT_EQ(query_text("SELECT value FROM app_settings WHERE key = 'own_mmsi'"), "222");
    // Moving the setting from 111 to 222 unmarks 111 and marks 222, while 333 keeps its own mark.
    EXPECT_EQ(query_text(marks), "111:0 222:1 333:1");

    ASSERT_TRUE(store_own_mmsi(store, 222).ok());
    // Setting the same MMSI again changes no mark.
    EXPECT_EQ(query_text(marks), "111:0 222:1 333:1");

    // Clearing unmarks the former own vessel as a change does; the vessel
    // marked by its own transponder's sentence stays marked.
    ASSERT_TRUE(store_own_mmsi(store, std::nullopt).ok());
    // Clearing deletes the setting row; the || '' turns the count into text for query_text, as
    // quote(is_own) does below.
    EXPECT_EQ(query_text("SELECT COUNT(*) || '' FROM app_settings"), "0");
    EXPECT_EQ(query_text(marks), "111:0 222:0 333:1");

    // A vessel without a row yet is marked by its first report.
    ASSERT_TRUE(store_own_mmsi(store, 444).ok());
    ASSERT_TRUE(upsert_target(store, position_report(444, utc("2025-01-01T00:02:00Z"))).ok());
    // 444's first report reads the setting and stores the row already marked.
    EXPECT_EQ(query_text("SELECT quote(is_own) FROM ais_targets WHERE mmsi = 444"), "1");
}

// What the former own MMSI's row becomes when the setting is changed or
// cleared: a vessel that AIS reports reached is an ordinary vessel again,
// without the position and motion the own ship's GPS may have left on it,
// until its own next position report places it; a row that only the own
// ship's GPS fixes built is the own ship's former identity and stays marked,
// where the GPS left it, so it never shows as a vessel beside it. The row
// marked by the own transponder's sentence of another MMSI keeps its mark
// and its position in every case.
TEST_F(AisStoreTest, FormerOwnRowIsUnmarkedOnlyWhenAisReportsReachedIt) {
    // The former and the next own MMSI; 574110001 is the vessel marked by its own transponder's
    // sentence.
    constexpr std::uint32_t kFormer = 574999999;
    constexpr std::uint32_t kNext = 574999998;
    // Heard on AIS, then the GPS fixes: the own ship's position is the
    // row's last. Or the GPS first and then its AIS: the row's last is the
    // vessel's own, which the store cannot tell from the GPS's. A class B
    // transponder's row is a vessel's as a class A one's is.
    enum class Former { GpsOnly, AisThenGps, GpsThenAis, ClassBThenGps, Absent };
    // Each case builds the former row one way, then changes the setting to next or clears it, and
    // gives the expected marks of every row and the former row's columns.
    struct Case {
        const char* what;
        Former former;
        std::optional<std::uint32_t> next;
        const char* marks;
        // The former row: name, nav status, class, last seen, then position
        // (lat, lon), course, speed, heading and position time.
        const char* former_row;
    };
    // A row reached by AIS keeps its name, nav status, class and last-seen time of 00:00:02, but
    // loses every position and motion column.
    constexpr const char* kAisHeardRow =
        "'SEA STAR'|'UnderWayUsingEngine'|class_a|2025-01-01T00:00:02.000Z|NULL|NULL|NULL|NULL|NULL|NULL";
    constexpr const char* kClassBHeardRow =
        "'SEA STAR'|'UnderWayUsingEngine'|class_b|2025-01-01T00:00:02.000Z|NULL|NULL|NULL|NULL|NULL|NULL";
    // 574110001 stays marked in every case; 574999998 is marked only when it becomes the setting,
    // and the former row keeps its mark only when GPS alone built it.
    const Case cases[] = {
        {"changed, GPS only", Former::GpsOnly, kNext, "574110001:1 574999998:1 574999999:1",
         "NULL|NULL|unknown|2025-01-01T00:00:02.000Z|12.0|109.0|90.0|5.0|91.0|'2025-01-01T00:00:02.000Z'"},
        {"changed, heard on AIS then the GPS", Former::AisThenGps, kNext, "574110001:1 574999998:1 574999999:0",
         kAisHeardRow},
        {"changed, the GPS then heard on AIS", Former::GpsThenAis, kNext, "574110001:1 574999998:1 574999999:0",
         kAisHeardRow},
        {"changed, a class B vessel heard on AIS then the GPS", Former::ClassBThenGps, kNext,
         "574110001:1 574999998:1 574999999:0", kClassBHeardRow},
        {"changed, no row", Former::Absent, kNext, "574110001:1 574999998:1", "no row"},
        {"cleared, GPS only", Former::GpsOnly, std::nullopt, "574110001:1 574999998:0 574999999:1",
         "NULL|NULL|unknown|2025-01-01T00:00:02.000Z|12.0|109.0|90.0|5.0|91.0|'2025-01-01T00:00:02.000Z'"},
        {"cleared, heard on AIS then the GPS", Former::AisThenGps, std::nullopt,
         "574110001:1 574999998:0 574999999:0", kAisHeardRow},
        {"cleared, the GPS then heard on AIS", Former::GpsThenAis, std::nullopt,
         "574110001:1 574999998:0 574999999:0", kAisHeardRow},
        {"cleared, a class B vessel heard on AIS then the GPS", Former::ClassBThenGps, std::nullopt,
         "574110001:1 574999998:0 574999999:0", kClassBHeardRow},
        {"cleared, no row", Former::Absent, std::nullopt, "574110001:1 574999998:0", "no row"},
    };
    const UtcTime t0 = utc("2025-01-01T00:00:00Z");
    // The own ship's GPS at 12.0 N 109.0 E making 5.0 kn on 90 degrees.
    TargetReport gps_fix = testing::own_gps_fix(kFormer, t0 + seconds{2}, 12.0, 109.0, true);
    gps_fix.cog = 90.0;
    gps_fix.sog = 5.0;
    gps_fix.heading = 91.0;
    TargetReport heard = position_report(kFormer, t0 + seconds{1});
    heard.name = "SEA STAR";
    for (const Case& c : cases) {
        // Clears all three tables so no case sees rows or settings left by the one before.
        exec("DELETE FROM ais_targets; DELETE FROM ais_track_samples; DELETE FROM app_settings");
        TargetReport vdo = position_report(574110001, t0);
        vdo.is_own = true;
        ASSERT_TRUE(upsert_target(store, vdo).ok());
        ASSERT_TRUE(upsert_target(store, position_report(kNext, t0)).ok());
        // The setting names kFormer before the former row is built, so its reports and fixes are
        // stored as the own ship's.
        ASSERT_TRUE(store_own_mmsi(store, kFormer).ok());
        if (c.former == Former::AisThenGps) {
            ASSERT_TRUE(upsert_target(store, heard).ok());
        }
        if (c.former == Former::ClassBThenGps) {
            TargetReport class_b = heard;
            class_b.ship_class = "class_b";
            ASSERT_TRUE(upsert_target(store, class_b).ok());
        }
        if (c.former != Former::Absent) {
            ASSERT_TRUE(upsert_target(store, gps_fix).ok());
        }
        if (c.former == Former::GpsThenAis) {
            TargetReport later = heard;
            later.last_seen_at = t0 + seconds{2};
            ASSERT_TRUE(upsert_target(store, later).ok());
        }
        ASSERT_TRUE(store_own_mmsi(store, c.next).ok()) << c.what;
        EXPECT_EQ(query_text("SELECT group_concat(mmsi || ':' || is_own, ' ') FROM "
                             "(SELECT mmsi, is_own FROM ais_targets ORDER BY mmsi)"),
                  c.marks)
            << c.what;
        EXPECT_EQ(query_text("SELECT quote(name) || '|' || quote(nav_status) || '|' || ship_class || '|' || "
                             "last_seen_at || '|' || quote(lat) || '|' || quote(lon) || '|' || quote(cog) || '|' || "
                             "quote(sog) || '|' || quote(heading) || '|' || quote(position_at) "
                             "FROM ais_targets WHERE mmsi = 574999999"),
                  c.former_row)
            << c.what;
        // The other rows keep position_report's default lat of 12.5: changing the setting leaves
        // their positions alone.
        EXPECT_EQ(query_text("SELECT group_concat(mmsi || '@' || lat, ' ') FROM "
                             "(SELECT mmsi, lat FROM ais_targets WHERE mmsi != 574999999 ORDER BY mmsi)"),
                  "574110001@12.5 574999998@12.5")
            << c.what;

        // Its own next position report places it where that report says.
        ASSERT_TRUE(upsert_target(store, position_report(kFormer, t0 + seconds{3}, 13.0, 110.0)).ok());
        // The report at t0 + 3 s creates the row in the no-row cases and unmarks the GPS-only row;
        // its cog and sog are position_report's defaults.
        EXPECT_EQ(query_text("SELECT is_own || '|' || lat || '|' || lon || '|' || cog || '|' || sog "
                             "FROM ais_targets WHERE mmsi = 574999999"),
                  "0|13.0|110.0|45.0|8.5")
            << c.what;
    }
}

TEST_F(AisStoreTest, StoreOwnMmsiRepairsAnUnreadableSetting) {
    // A setting that is not a number makes upsert_target and store_stats fail.
    exec("INSERT INTO app_settings (key, value) VALUES ('own_mmsi', 'my boat')");
    ASSERT_FALSE(upsert_target(store, position_report(111, utc("2025-01-01T00:00:00Z"))).ok());
    ASSERT_FALSE(store_stats(store).ok());

    // store_own_mmsi still succeeds and replaces the unreadable value, after which both calls work
    // again.
    ASSERT_TRUE(store_own_mmsi(store, 111).ok());
    EXPECT_EQ(store_stats(store)->own_mmsi, 111u);
    EXPECT_TRUE(upsert_target(store, position_report(111, utc("2025-01-01T00:00:00Z"))).ok());

    // A value beyond the 32-bit MMSI range is also unreadable.
    exec("UPDATE app_settings SET value = '99999999999'");
    ASSERT_TRUE(store_own_mmsi(store, std::nullopt).ok());
    EXPECT_EQ(store_stats(store)->own_mmsi, std::nullopt);
    // Clearing still succeeds; with no readable former MMSI, 111 keeps its mark.
    EXPECT_EQ(query_text("SELECT quote(is_own) FROM ais_targets WHERE mmsi = 111"), "1");

    // A value that is not even a text.
    exec("INSERT INTO app_settings (key, value) VALUES ('own_mmsi', x'3131')");
    // The earlier clearing deleted the setting row, so this insert adds a new one; a blob fails at
    // the column read, before any number check.
    EXPECT_EQ(store_stats(store).error(), "Invalid column type Blob at index: 0, name: value");
    ASSERT_TRUE(store_own_mmsi(store, 222).ok());
    EXPECT_EQ(store_stats(store)->own_mmsi, 222u);
}

TEST_F(AisStoreTest, PurgeKeepsTheCutoffAndDeletesOlder) {
    exec("INSERT INTO ais_track_samples (mmsi, sampled_at, lat, lon) VALUES "
         "(1, '2025-01-01T00:00:00.000Z', 1, 1), (1, '2024-12-31T23:59:59.999Z', 1, 1), "
         "(2, '2025-06-01T00:00:00.000Z', 1, 1)");
    ASSERT_TRUE(upsert_target(store, static_report(1, utc("2020-01-01T00:00:00Z"), "OLD")).ok());
    // The cutoff is 999 microseconds past midnight, yet the sample at .000 is kept, so the cutoff
    // is compared at millisecond precision; only the older sample goes.
    ASSERT_TRUE(purge_track_samples(store, utc("2025-01-01T00:00:00.000999Z")).ok());
    EXPECT_EQ(query_text("SELECT group_concat(sampled_at, ' ') FROM ais_track_samples"),
              "2025-01-01T00:00:00.000Z 2025-06-01T00:00:00.000Z");
    // Purging removes samples only: the target row last seen in 2020 stays.
    EXPECT_EQ(count("SELECT COUNT(*) FROM ais_targets"), 1);
}

TEST(TrackThinning, SpreadsEvenlyAndKeepsShortTracks) {
    std::vector<TrackSample> samples(10);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i].lat = static_cast<double>(i);
    auto copy = samples;
    // A limit equal to the size leaves the track unchanged.
    thin_track(copy, 10);
    EXPECT_EQ(copy, samples);
    // Kept index i is i x 9 / 3 for i = 0 to 3, where 9 is the last index and 3 is the last kept
    // slot.
    thin_track(copy, 4);  // positions 0, 3, 6, 9
    ASSERT_EQ(copy.size(), 4u);
    EXPECT_EQ(copy[1].lat, 3);
    EXPECT_EQ(copy[2].lat, 6);
    EXPECT_EQ(copy[3].lat, 9);
}

}  // namespace
}  // namespace sondrel
