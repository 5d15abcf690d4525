// What a page request costs: the key lookup alone, the decompression that
// every request pays again (no cache), and a whole request through the
// serving rules, for the entry document, a fallback route and the largest
// file of the page (a font of about 700 KB).
#include <benchmark/benchmark.h>

#include "lib/asset_map.hpp"
#include "lib/asset_serving.hpp"

namespace {

void BM_FindKey(benchmark::State& state) {
    const sondrel::AssetMap& assets = sondrel::embedded_assets();
    for (auto _ : state) benchmark::DoNotOptimize(assets.find("/fonts/DejaVu Sans Bold.ttf"));
}
BENCHMARK(BM_FindKey);

void BM_LookupEntryDocument(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(sondrel::lookup_embedded_asset("/index.html"));
}
BENCHMARK(BM_LookupEntryDocument);

void BM_LookupFont(benchmark::State& state) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto font = sondrel::lookup_embedded_asset("/fonts/DejaVu Sans Bold.ttf");
        bytes += font ? font->size() : 0;
        benchmark::DoNotOptimize(font);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_LookupFont);

void BM_ServeRoute(benchmark::State& state) {
    // /settings misses three keys before the entry document is served.
    const sondrel::AssetMap& assets = sondrel::embedded_assets();
    for (auto _ : state) {
        benchmark::DoNotOptimize(sondrel::serve_asset_request(assets, "sondrel://localhost/settings?tab=ais"));
    }
}
BENCHMARK(BM_ServeRoute);

void BM_ServeFont(benchmark::State& state) {
    const sondrel::AssetMap& assets = sondrel::embedded_assets();
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            sondrel::serve_asset_request(assets, "sondrel://localhost/fonts/DejaVu%20Sans%20Bold.ttf"));
    }
}
BENCHMARK(BM_ServeFont);

}  // namespace
