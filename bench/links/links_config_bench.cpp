// Reading ais-links.json at start-up with a very long list of extra hosts:
// the file is read, parsed and normalized (hosts trimmed, repeats dropped)
// before the window is shown, and the interface's configuration command
// runs the same reading and normalization. 200,000 hosts, one in ten a
// repeat of the host before it written with blanks around it, so 180,000
// are kept. Bar: 1 s.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "links/links_config.hpp"
#include "links/links_config_writer.hpp"
#include "links/load_links_config.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace sondrel::links;

constexpr std::size_t kHosts = 200'000;

std::string host_name(std::size_t i) { return "vessel-" + std::to_string(i) + ".fleet.lan"; }

void BM_LoadTwoHundredThousandExtraHosts(benchmark::State& bench) {
    sondrel::testing::TempDir dir;
    const auto path = dir.path() / "ais-links.json";
    LinksConfig config = links_config_default();
    config.extra_hosts.reserve(kHosts);
    for (std::size_t i = 0; i < kHosts; ++i) {
        config.extra_hosts.push_back(i % 10 == 9 ? "  " + host_name(i - 1) + " " : host_name(i));
    }
    std::ofstream(path) << links_config_file_text(config);

    std::size_t kept = 0;
    for (auto _ : bench) {
        LoadedLinksConfig loaded = read_links_config_file(path);
        if (!loaded.warnings.empty()) {
            bench.SkipWithError(loaded.warnings.front().c_str());
            return;
        }
        kept = loaded.config.extra_hosts.size();
        benchmark::DoNotOptimize(loaded);
    }
    if (kept != kHosts - kHosts / 10) bench.SkipWithError("expected 180,000 hosts kept");
    bench.counters["hosts_kept"] = static_cast<double>(kept);
}
BENCHMARK(BM_LoadTwoHundredThousandExtraHosts)->Unit(benchmark::kMillisecond);

}  // namespace
