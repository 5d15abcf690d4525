// Stop while the data tools wait for a token refresh. The zone conditions
// tool over five species sends nine requests together; the backend on
// loopback answers every one of them 401, so each asks for a refresh, and
// the refresh itself answers after 2 s, failing (503: the session is kept,
// so the next request in line refreshes again) or succeeding. Stop comes
// 1 s after the tool started, while the first refresh runs and the other
// requests wait for the session.
//
// Reported per case: the time from Stop to the tool's end ("stop_to_end_ms")
// and the refresh requests the backend received after Stop
// ("refreshes_after_stop"). A refresh under way at Stop may finish (its new
// refresh token must not be lost), so the floor is the rest of that refresh,
// about 1 s; every refresh started after Stop adds 2 s.
//
// One iteration per case, each with a fresh backend, since a case lasts
// seconds.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "assistant/tools/zone_conditions.hpp"
#include "secret_store/secret_store.hpp"
#include "support/fake_backend.hpp"

namespace sondrel {
namespace {

using Clock = std::chrono::steady_clock;
using testing::FakeAnswer;

constexpr std::chrono::milliseconds kRefreshTime{2000};
constexpr std::chrono::milliseconds kStopAfter{1000};

// Five species: with the zone summary, the point summary, the closures and
// the current speed, nine requests.
const std::vector<std::string>& bench_species() {
    static const std::vector<std::string> species = {"ca_thu", "ca_bac_ma", "ca_chich", "muc_noi", "muc_day"};
    return species;
}

struct StopFigures {
    double stop_to_end_ms = 0;
    int refreshes_after_stop = 0;
};

StopFigures stop_during_refresh(bool refresh_succeeds) {
    testing::FakeBackendOptions options;
    options.workers = 32;
    testing::FakeBackend backend(options);
    ::setenv("SONDREL_BACKEND_URL", backend.base_url().c_str(), 1);

    std::atomic<bool> stop{false};
    std::atomic<int> refreshes_after_stop{0};
    const FakeAnswer refused = FakeAnswer::json(401, R"({"errorCode":"token_expired"})");
    for (const char* path : {"/api/sondrel/species/point-summary", "/api/sondrel/closures",
                             "/api/ocean/ocean-currents/stats"}) {
        backend.answer("GET", path, refused);
    }
    backend.answer("POST", "/api/mobile-marine/fishing-zones/summary", refused);
    for (const std::string& species : bench_species()) {
        backend.answer("GET", "/api/ocean/fish-habitat-" + species + "/stats", refused);
    }
    std::atomic<int> issued{0};
    backend.on("POST", "/api/v1/auth/refresh", [&](const testing::RecordedRequest&) {
        if (stop.load()) ++refreshes_after_stop;
        const std::string n = std::to_string(++issued);
        FakeAnswer answer =
            refresh_succeeds
                ? FakeAnswer::json(200, R"({"result":{"accessToken":"access-)" + n + R"(","refreshToken":"refresh-)" + n +
                                            R"(","accessTokenExpiresAt":"2096-01-01T00:00:00Z"}})")
                : FakeAnswer::json(503, R"({"message":"busy"})");
        answer.delay_before_headers = kRefreshTime;
        return answer;
    });

    AuthState auth;
    auth.keychain = secrets::memory_secret_store();
    auth.session = Session{"access-0", "refresh-0", nlohmann::json::object(), 4'000'000'000};
    auth.keychain_checked = true;
    auto zone = validate_zone_polygon(std::string("z-1"), std::string("Gò"),
                                      Ring{{106, 10}, {106.5, 10}, {106.5, 10.5}, {106, 10.5}});
    if (!zone) throw std::runtime_error(zone.error());

    const DataApiContext context{auth, UiLanguage::english, [&stop] { return stop.load(); }};
    auto tool = std::async(std::launch::async, [&] {
        return zone_conditions_tool(*zone, bench_species(), std::string("2025-06-10"), context);
    });
    tool.wait_for(kStopAfter);
    const Clock::time_point stopped_at = Clock::now();
    stop = true;
    const ToolResult out = tool.get();
    const auto ended = Clock::now();
    if (out) throw std::runtime_error("the tool was not stopped");
    ::unsetenv("SONDREL_BACKEND_URL");
    return {std::chrono::duration<double, std::milli>(ended - stopped_at).count(), refreshes_after_stop.load()};
}

void BM_StopDuringRefresh(benchmark::State& state) {
    const bool refresh_succeeds = state.range(0) != 0;
    state.SetLabel(refresh_succeeds ? "refresh succeeds after 2 s" : "refresh fails after 2 s");
    StopFigures figures;
    for (auto _ : state) figures = stop_during_refresh(refresh_succeeds);
    state.counters["stop_to_end_ms"] = figures.stop_to_end_ms;
    state.counters["refreshes_after_stop"] = figures.refreshes_after_stop;
}
BENCHMARK(BM_StopDuringRefresh)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
}  // namespace sondrel
