// Speed of the AIS store on real database files: the upsert path that every
// received report takes, the ingest of a large paste, the live picture that
// the map polls every 2 s, and the track of one vessel with a long history.
#include "nmea/ais_decoder.hpp"
#include "store/ais_ingest.hpp"
#include "store/ais_queries.hpp"
#include "store/ais_upsert.hpp"
#include "sqlite/sqlite_statement.hpp"
#include "time/store_time.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "support/temp_dir.hpp"

namespace sondrel {
namespace {

using namespace std::chrono;

using BenchDir = sondrel::testing::TempDir;

AisStore open_or_die(const std::string& path) {
    auto store = open_ais_store(path);
    if (!store) throw std::runtime_error(store.error());
    return std::move(store).value();
}

void exec_or_die(const AisStore& store, const std::string& sql) {
    auto guard = lock_ais_store(store);
    if (!guard) throw std::runtime_error(guard.error());
    if (auto done = guard->db().execute_batch(sql); !done) throw std::runtime_error(done.error());
}

const UtcTime kT0 = UtcTime{sys_days{2025y / 3 / 1}};

// 10,000 reports over 500 vessels, each its own transaction. Each vessel
// reports every 10 s (a busy harbour), so about one report in six adds a
// track sample. Argument 1 drops the position-time index of the live
// picture, to show what keeping it costs each report.
void BM_UpsertTarget(benchmark::State& state) {
    BenchDir dir;
    const AisStore store = open_or_die(dir.file("ais.sqlite3"));
    if (state.range(0) == 1) exec_or_die(store, "DROP INDEX idx_ais_targets_position_hour");
    std::uint64_t sequence = 0;
    for (auto _ : state) {
        for (int i = 0; i < 10'000; ++i, ++sequence) {
            TargetReport report;
            report.mmsi = 200'000'000 + static_cast<std::uint32_t>(sequence % 500);
            report.lat = 10.0 + static_cast<double>(sequence % 1000) * 1e-4;
            report.lon = 106.0 + static_cast<double>(sequence % 777) * 1e-4;
            report.cog = 90.5;
            report.sog = 7.2;
            report.heading = 91;
            report.nav_status = "UnderWayUsingEngine";
            report.ship_class = "class_a";
            report.source_device_id = "udp:0.0.0.0:10110";
            report.last_seen_at = kT0 + milliseconds{20} * sequence;
            auto stored = upsert_target(store, std::move(report));
            if (!stored) state.SkipWithError(stored.error().c_str());
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 10'000);
}
BENCHMARK(BM_UpsertTarget)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A paste just under 2,000,000 bytes made of the AIS sentences of the
// sample logs, repeated.
std::string two_megabyte_paste() {
    std::string sentences;
    for (const char* name : {"ais-nmea.log", "sample.aivdm"}) {
        std::ifstream log(std::string(SONDREL_FIXTURES) + "/nmea/" + name);
        std::string line;
        while (std::getline(log, line)) {
            if (line.rfind("!AIVD", 0) == 0) sentences += line + "\r\n";
        }
    }
    std::string paste;
    while (paste.size() + sentences.size() <= max_ingest_text_bytes) paste += sentences;
    return paste;
}

void BM_IngestTwoMegabytePaste(benchmark::State& state) {
    const std::string paste = two_megabyte_paste();
    BenchDir dir;
    const AisStore store = open_or_die(dir.file("ais.sqlite3"));
    std::uint64_t lines = 0;
    for (auto _ : state) {
        AisDecoderState decoder;
        auto result = ingest_nmea_text(store, decoder, paste);
        if (!result) state.SkipWithError(result.error().c_str());
        else lines += result->lines;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * paste.size()));
    state.counters["lines/s"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_IngestTwoMegabytePaste)->Unit(benchmark::kMillisecond)->UseRealTime();

// 50,000 vessels, of which 2,000 have a position from the last 30 minutes
// and the rest from the days before. Argument 1 drops the position-time
// index, to show what it buys.
void BM_LiveTargets(benchmark::State& state) {
    BenchDir dir;
    const AisStore store = open_or_die(dir.file("ais.sqlite3"));
    const UtcTime now = kT0 + hours{24 * 10};
    exec_or_die(store,
                "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < 50000) "
                "INSERT INTO ais_targets (mmsi, name, lat, lon, cog, sog, heading, nav_status, ship_class, "
                "last_seen_at, position_at, updated_at) "
                "SELECT 200000000 + i, 'VESSEL ' || i, 10 + i * 1e-5, 106, 90, 7, 91, 'UnderWayUsingEngine', "
                "'class_a', t, t, t FROM (SELECT i, CASE WHEN i % 25 = 0 "
                "THEN strftime('%Y-%m-%dT%H:%M:%fZ', '" + format_store_time(now) + "', '-' || (i % 1700) || ' seconds') "
                "ELSE strftime('%Y-%m-%dT%H:%M:%fZ', '" + format_store_time(now) + "', '-' || (2 + i % 9) || ' days') "
                "END AS t FROM n)");
    if (state.range(0) == 1) exec_or_die(store, "DROP INDEX idx_ais_targets_position_hour");
    exec_or_die(store, "ANALYZE");
    const std::string cutoff = format_store_time(now - minutes{30});
    for (auto _ : state) {
        auto live = live_targets(store, cutoff, 2000);
        if (!live || live->size() != 2000) state.SkipWithError("unexpected live list");
        benchmark::DoNotOptimize(live);
    }
}
BENCHMARK(BM_LiveTargets)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// One vessel with 100,000 samples (about 70 days at one a minute), the
// whole history asked for: read, then thinned to 1,500.
void BM_LoadTrackSamples(benchmark::State& state) {
    BenchDir dir;
    const AisStore store = open_or_die(dir.file("ais.sqlite3"));
    exec_or_die(store,
                "INSERT INTO ais_targets (mmsi, name, lat, lon, ship_class, is_own, last_seen_at, updated_at) "
                "VALUES (574110001, 'OWN', 10, 106, 'class_a', 1, '2025-06-01T00:00:00.000Z', "
                "'2025-06-01T00:00:00.000Z');"
                "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < 100000) "
                "INSERT INTO ais_track_samples (mmsi, sampled_at, lat, lon, cog, sog) "
                "SELECT 574110001, strftime('%Y-%m-%dT%H:%M:%fZ', '2025-01-01', '+' || i || ' minutes'), "
                "10 + i * 1e-5, 106, 90, 7 FROM n;"
                "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < 100000) "
                "INSERT INTO ais_track_samples (mmsi, sampled_at, lat, lon, cog, sog) "
                "SELECT 300000000 + i % 200, strftime('%Y-%m-%dT%H:%M:%fZ', '2025-01-01', '+' || i || ' minutes'), "
                "11, 107, 90, 7 FROM n;");
    for (auto _ : state) {
        auto tracks = load_track_samples(store, {574110001}, "2024-01-01T00:00:00Z", "2026-01-01T00:00:00Z");
        if (!tracks || tracks->size() != 1 || tracks->front().samples.size() != max_track_samples) {
            state.SkipWithError("unexpected track");
        }
        benchmark::DoNotOptimize(tracks);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 100'000);
}
BENCHMARK(BM_LoadTrackSamples)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace sondrel
