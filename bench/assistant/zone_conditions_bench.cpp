// The zone conditions' fan-out: the nine default species against a backend
// on loopback that answers every request after 100 ms. The requests run
// together, so the whole call should take about one answer's time (at most
// 150 ms), not thirteen.
//
// Each iteration gets a fresh fake backend, set up outside the timing. Note
// that the fake (cpp-httplib) listens with a backlog of 5: when thirteen
// connections open within a millisecond, the kernel drops the SYNs beyond it
// and those clients retry a second later, which a real backend's listener
// does not make them do. The figure then shows that second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <thread>

#include "assistant/tools/zone_conditions.hpp"
#include "support/fake_backend.hpp"

namespace sondrel {
namespace {

std::unique_ptr<testing::FakeBackend> slow_backend() {
    testing::FakeBackendOptions options;
    options.workers = 32;
    auto backend = std::make_unique<testing::FakeBackend>(options);
    const testing::Responder slow = [](const testing::RecordedRequest&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return testing::FakeAnswer::json(200, R"({"result":{"count":3,"mean":70,"min":60,"max":80}})");
    };
    backend->on("GET", "/api/sondrel/species/point-summary", slow);
    backend->on("GET", "/api/sondrel/closures", slow);
    backend->on("POST", "/api/mobile-marine/fishing-zones/summary", slow);
    backend->on("GET", "/api/ocean/ocean-currents/stats", slow);
    for (const std::string& species : default_zone_species()) {
        backend->on("GET", "/api/ocean/fish-habitat-" + species + "/stats", slow);
    }
    return backend;
}

void BM_ZoneConditionsNineSpecies(benchmark::State& state) {
    AuthState auth;
    auth.session = Session{"access", "refresh", nlohmann::json::object(), 4'000'000'000};
    auth.keychain_checked = true;
    auto zone = validate_zone_polygon(std::string("z-1"), std::string("Gò"),
                                      Ring{{106, 10}, {106.5, 10}, {106.5, 10.5}, {106, 10.5}});
    if (!zone) throw std::runtime_error(zone.error());
    for (auto _ : state) {
        state.PauseTiming();
        auto backend = slow_backend();
        ::setenv("SONDREL_BACKEND_URL", backend->base_url().c_str(), 1);
        state.ResumeTiming();
        ToolResult out = zone_conditions_tool(*zone, default_zone_species(), std::string("2025-06-10"),
                                              DataApiContext{auth, UiLanguage::english, {}});
        if (!out) throw std::runtime_error(out.error());
        benchmark::DoNotOptimize(out->result);
        state.PauseTiming();
        backend.reset();
        state.ResumeTiming();
    }
    ::unsetenv("SONDREL_BACKEND_URL");
}
BENCHMARK(BM_ZoneConditionsNineSpecies)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace
}  // namespace sondrel
