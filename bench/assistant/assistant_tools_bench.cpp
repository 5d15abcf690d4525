// Speed of the assistant's tools over local data, on real database files:
// the own vessel and the nearby vessels over an AIS store of 50,000 vessels
// of which 2,000 were seen within the last two hours, and the spot listing
// over a full book of 2,000 spots with a query and a reference point. Each
// call should stay within 20 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "assistant/tools/spot_tools.hpp"
#include "assistant/tools/vessel_tools.hpp"
#include "store/ais_queries.hpp"
#include "store/spot_store.hpp"
#include "support/temp_dir.hpp"
#include "time/store_time.hpp"

namespace sondrel {
namespace {

using namespace std::chrono;

// Every benchmark clock returns this fixed instant, so the ages of the fixtures' timestamps stay
// the same on every run.
const UtcTime kNow = UtcTime{sys_days{2025y / 6 / 10}} + hours(12);

// Runs the SQL as one batch under the store's lock; any failure throws the store's message and
// stops the benchmark instead of timing empty tables.
template <class Store>
void exec_or_die(const Store& store, const std::string& sql) {
    auto guard = store.lock();
    if (!guard) throw std::runtime_error(guard.error());
    if (auto done = guard->db().execute_batch(sql); !done) throw std::runtime_error(done.error());
}

// 50,000 vessels spread over 2° around (10, 106); the first 2,000 reported
// within the last 100 minutes, the rest days ago. The own vessel is one of
// the live ones.
struct AisFixture {
    // Declared before the store, so the store is destroyed before the temporary folder is removed.
    testing::TempDir dir;
    AisStore store;

    AisFixture() {
        auto opened = open_ais_store(dir.file("ais.sqlite3"));
        if (!opened) throw std::runtime_error(opened.error());
        store = std::move(opened).value();
        // Live rows are 100 minutes old, inside the 120-minute cutoff used below; old rows are
        // five days old.
        const std::string live = format_store_time(kNow - minutes(100));
        const std::string old = format_store_time(kNow - days(5));
        // The recursive CTE counts i from 0 to 49999; lat runs 9.0 to 10.992 and lon 105.0 to
        // 106.98 in 0.002 steps, rows with i < 2000 are live, and the own vessel 500000500 is i =
        // 500, at (10.0, 106.0).
        exec_or_die(store,
                    "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 49999) "
                    "INSERT INTO ais_targets (mmsi, name, lat, lon, cog, sog, heading, nav_status, ship_class, "
                    "is_own, last_seen_at, position_at, updated_at) "
                    "SELECT 500000000 + i, 'VESSEL ' || i, 9.0 + (i % 997) * 0.002, 105.0 + (i % 991) * 0.002, "
                    "90, 7.5, 91, 'UnderWayUsingEngine', 'class_a', 0, "
                    "CASE WHEN i < 2000 THEN '" + live + "' ELSE '" + old + "' END, "
                    "CASE WHEN i < 2000 THEN '" + live + "' ELSE '" + old + "' END, "
                    "'" + live + "' FROM n;"
                    "UPDATE ais_targets SET is_own = 1 WHERE mmsi = 500000500;"
                    "INSERT INTO app_settings (key, value) VALUES ('own_mmsi', '500000500');");
    }
};

// 2,000 spots near (10, 106); every tenth is about squid.
struct SpotFixture {
    testing::TempDir dir;
    SpotStore spots;
    AisStore ais;

    // The spot tool takes an AIS store as well; here it stays empty.
    SpotFixture() {
        auto opened = SpotStore::open(dir.file("fishing.sqlite3"));
        if (!opened) throw std::runtime_error(opened.error());
        spots = std::move(opened).value();
        auto ais_opened = open_ais_store(dir.file("ais.sqlite3"));
        if (!ais_opened) throw std::runtime_error(ais_opened.error());
        ais = std::move(ais_opened).value();
        // 2,000 rows; the 200 with i % 10 = 0 get names with "Mực", the rest "Gò Đá"; lat spans
        // 9.0 to 10.92 and lon 105.0 to 106.76, and every row has the same species list.
        exec_or_die(spots,
                    "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 1999) "
                    "INSERT INTO fishing_spots (name, lat, lon, note, species, depth_m, rating, source, created_at, "
                    "updated_at) "
                    "SELECT CASE WHEN i % 10 = 0 THEN 'Bãi Mực ' || i ELSE 'Gò Đá ' || i END, "
                    "9.0 + (i % 97) * 0.02, 105.0 + (i % 89) * 0.02, 'Đáy cát, nước sâu ' || i, "
                    "'[\"ca_thu\",\"ca_ngu_vay_vang\"]', 40, 4, 'manual', "
                    "'2025-06-01T00:00:00.000Z', '2025-06-01T00:00:00.000Z' FROM n;");
    }
};

void BM_OwnVesselPosition(benchmark::State& state) {
    // The fixture is built before the timed loop, so only the tool call is measured.
    AisFixture fixture;
    const UtcClock clock = [] { return kNow; };
    for (auto _ : state) {
        auto result = own_vessel_position_tool(fixture.store, UiLanguage::english, clock);
        if (!result) throw std::runtime_error(result.error());
        benchmark::DoNotOptimize(result->result);
    }
}
BENCHMARK(BM_OwnVesselPosition)->Unit(benchmark::kMillisecond);

void BM_NearbyVessels(benchmark::State& state) {
    AisFixture fixture;
    const UtcClock clock = [] { return kNow; };
    // Every generated position lies within about 85 nm of the own vessel at (10, 106), so a 200 nm
    // radius excludes none; how many are listed rests on the tool's other filters.
    const nlohmann::json args = {{"radius_nm", 200}};
    std::size_t listed = 0;
    for (auto _ : state) {
        auto result = nearby_vessels_tool(fixture.store, UiLanguage::english, args, clock);
        if (!result) throw std::runtime_error(result.error());
        // Only the last iteration's count is kept and reported as the "listed" counter.
        listed = result->result["count"];
        benchmark::DoNotOptimize(result->result);
    }
    state.counters["listed"] = static_cast<double>(listed);
}
BENCHMARK(BM_NearbyVessels)->Unit(benchmark::kMillisecond);

// The store's own share of BM_NearbyVessels and BM_OwnVesselPosition: the two
// queries alone.
void BM_StoreQueriesAlone(benchmark::State& state) {
    AisFixture fixture;
    // With a 120-minute cutoff the 2,000 live rows qualify and the 48,000 old ones do not; the
    // limit of 2000 equals the live count.
    const std::string cutoff = format_store_time(kNow - minutes(120));
    for (auto _ : state) {
        auto own = latest_own_position(fixture.store);
        auto live = live_targets(fixture.store, cutoff, 2000);
        if (!own || !live) throw std::runtime_error("store query failed");
        benchmark::DoNotOptimize(live->size());
    }
}
BENCHMARK(BM_StoreQueriesAlone)->Unit(benchmark::kMillisecond);

void BM_ListFishingSpots(benchmark::State& state) {
    SpotFixture fixture;
    // The query is lowercase and padded with spaces while the names carry "Mực"; the reference
    // point is the middle of the spread and at most 100 spots are asked for.
    const nlohmann::json args = {{"query", " mực "}, {"lat", 10.0}, {"lon", 106.0}, {"limit", 100}};
    std::size_t total = 0;
    for (auto _ : state) {
        auto result = list_fishing_spots_tool(fixture.spots, fixture.ais, UiLanguage::vietnamese, args);
        if (!result) throw std::runtime_error(result.error());
        // The total is read separately from the listed page and reported as the "matches" counter.
        total = result->result["total"];
        benchmark::DoNotOptimize(result->result);
    }
    state.counters["matches"] = static_cast<double>(total);
}
BENCHMARK(BM_ListFishingSpots)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sondrel
