// The cost of handing work to the runtime: a round trip through
// run_blocking (what each link command pays), and a burst of spawned tasks
// while long tasks hold workers (what a command pays beside a streaming
// assistant answer).
#include <benchmark/benchmark.h>

#include <atomic>
#include <future>
#include <latch>

#include "runtime/async_runtime.hpp"

namespace {

using sondrel::platform::AsyncRuntime;

void BM_RunBlockingRoundTrip(benchmark::State& state) {
    AsyncRuntime runtime;
    int value = 0;
    for (auto _ : state) value += runtime.run_blocking([] { return 1; });
    benchmark::DoNotOptimize(value);
}
BENCHMARK(BM_RunBlockingRoundTrip);

void BM_SpawnBurstBesideLongTasks(benchmark::State& state) {
    AsyncRuntime runtime;
    const auto long_tasks = static_cast<int>(state.range(0));
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::latch holding(long_tasks);
    for (int i = 0; i < long_tasks; ++i) {
        runtime.spawn([&holding, released] {
            holding.count_down();
            released.wait();
        });
    }
    holding.wait();
    constexpr int kBurst = 64;
    for (auto _ : state) {
        std::latch done(kBurst);
        for (int i = 0; i < kBurst; ++i) runtime.spawn([&done] { done.count_down(); });
        done.wait();
    }
    state.SetItemsProcessed(state.iterations() * kBurst);
    release.set_value();
    runtime.shutdown();
}
BENCHMARK(BM_SpawnBurstBesideLongTasks)->Arg(0)->Arg(16)->Arg(128);

}  // namespace
