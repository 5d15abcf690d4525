// What the page's polls cost the window's main thread, through the whole
// dispatcher: name matching, arguments, managed state, the body and the
// answer written as the text the page receives. ais_live runs every 2 s on
// a receiver that has seen 50,000 vessels, 2,000 of them in the last half
// hour; the links configuration is read each time the links panel opens.
#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "dispatch/fake_app.hpp"
#include "dispatch/page_call.hpp"
#include "lib/ais_state.hpp"
#include "links/links_manager.hpp"
#include "store/ais_queries.hpp"
#include "support/temp_dir.hpp"
#include "time/store_time.hpp"

namespace sondrel {
namespace {

using namespace std::chrono;

void exec_or_die(const AisStore& store, const std::string& sql) {
    auto guard = lock_ais_store(store);
    if (!guard) throw std::runtime_error(guard.error());
    if (auto done = guard->db().execute_batch(sql); !done) throw std::runtime_error(done.error());
}

// Every 25th vessel was seen in the last 20 minutes, the others 2 to 10
// days ago; the first of the recent ones is the own vessel.
void fill_fifty_thousand_vessels(const AisStore& store) {
    const std::string now = format_store_time(system_clock_now());
    exec_or_die(store,
                "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < 50000) "
                "INSERT INTO ais_targets (mmsi, name, lat, lon, cog, sog, heading, nav_status, ship_class, "
                "last_seen_at, position_at, updated_at) "
                "SELECT 200000000 + i, 'TÀU CÁ ' || i, 10.25 + i * 1e-5, 107.05 - i * 1e-5, 181.5, 7.2, 180, "
                "'UnderWayUsingEngine', 'class_a', t, t, t FROM (SELECT i, CASE WHEN i % 25 = 0 "
                "THEN strftime('%Y-%m-%dT%H:%M:%fZ', '" + now + "', '-' || (i % 1200) || ' seconds') "
                "ELSE strftime('%Y-%m-%dT%H:%M:%fZ', '" + now + "', '-' || (2 + i % 9) || ' days') "
                "END AS t FROM n);"
                "INSERT INTO app_settings (key, value) VALUES ('own_mmsi', '200000000');"
                "ANALYZE;");
}

struct DispatchedApp {
    sondrel::testing::TempDir dir;
    sondrel::testing::FakeApp app;
    sondrel::testing::PageCaller page{app};

    DispatchedApp() {
        auto store = open_ais_store(dir.file("ais.sqlite3"));
        if (!store) throw std::runtime_error(store.error());
        fill_fifty_thousand_vessels(*store);
        // No link is started: the manager only holds the configuration.
        links::LinksConfig config;
        config.sources = {
            links::ManualSource{"tcp-1", links::LinkKind::Tcp, true, "192.168.1.20", 10110, std::nullopt,
                                std::nullopt, "Máy thu AIS"},
            links::ManualSource{"serial-1", links::LinkKind::Serial, true, std::nullopt, std::nullopt,
                                "/dev/ttyUSB0", 38400, std::nullopt},
        };
        links::LinksManagerParts parts;
        parts.options = std::make_shared<links::LinksOptions>(*store);
        app.manage(std::make_shared<links::LinksState>(
            links::make_links_state(links::make_links_manager(std::move(config), std::move(parts)))));
        app.manage(std::make_shared<AisState>(*store));
    }
};

void BM_AisLive(benchmark::State& state) {
    DispatchedApp dispatched;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string answer = dispatched.page.call("ais_live", R"({"maxAgeMinutes":30})");
        bytes = answer.size();
        benchmark::DoNotOptimize(answer.data());
    }
    // 1,999 targets and the own vessel: about 200 bytes each.
    if (bytes < 1999 * 150) state.SkipWithError("the answer does not hold the live vessels");
    state.counters["answer_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_AisLive)->Unit(benchmark::kMillisecond)->UseRealTime();

// The links panel reads the configuration when it opens: matching, the
// state look-up and the answer, with two manual sources configured.
void BM_AisLinksGetConfig(benchmark::State& state) {
    DispatchedApp dispatched;
    std::string answer;
    for (auto _ : state) {
        answer = dispatched.page.call("ais_links_get_config");
        benchmark::DoNotOptimize(answer.data());
    }
    if (answer.rfind(R"({"autoConnect":)", 0) != 0) state.SkipWithError(answer.c_str());
}
BENCHMARK(BM_AisLinksGetConfig)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace sondrel
