// The maker API proxy fetching map tiles: 10 KiB binary answers from a TLS
// fake standing for a tile host on the maker's domain, one call after
// another on the proxy's client, the answer JSON (base64 body) included.
// The bar is 1,000 calls a second.
#include <benchmark/benchmark.h>

#include <string>

#include "core_api/desktop_api.hpp"
#include "core_api/maker_fake.hpp"

namespace sondrel {
namespace {

void BM_DesktopApiTile(benchmark::State& state) {
    testing::FakeBackend tiles(testing::FakeBackendOptions::with_tls({"tiles.halvoria.com"}));
    std::string tile(10 * 1024, '\0');
    for (std::size_t i = 0; i < tile.size(); ++i) tile[i] = static_cast<char>((i * 131 + 7) & 0xff);
    testing::FakeAnswer answer = testing::FakeAnswer::json(200, tile);
    answer.content_type = "image/png";
    tiles.answer("GET", "/tiles/7/101/58.png", answer);
    auto maker = testing::maker_client_for({{"tiles.halvoria.com:443", &tiles}});
    if (!maker->client) {
        state.SkipWithError("no client");
        return;
    }
    const DesktopApiCall call{"https://tiles.halvoria.com/tiles/7/101/58.png", "GET", {}, "page-token", "vi"};
    std::size_t bytes = 0;
    for (auto _ : state) {
        Result<nlohmann::ordered_json> result = desktop_api(maker->client, call);
        if (!result || (*result)["base64"].is_null()) {
            state.SkipWithError(result ? "no base64 body" : result.error().c_str());
            return;
        }
        const std::string text = result->dump();
        bytes += text.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters["connections"] = static_cast<double>(tiles.connection_count());
}
BENCHMARK(BM_DesktopApiTile)->UseRealTime()->MinTime(2.0);

}  // namespace
}  // namespace sondrel
