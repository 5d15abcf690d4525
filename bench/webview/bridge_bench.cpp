// What the bridge costs the back end per answer: routing a call and
// turning the answer into the batch the page receives, for the largest answer
// the page polls every two seconds (ais_live with 2,000 targets), and the
// outbox under several posting threads.
#include <benchmark/benchmark.h>

#include <thread>
#include <vector>

#include "webview/call_router.hpp"
#include "webview/page_outbox.hpp"

namespace sondrel::webview {
namespace {

using nlohmann::json;

json live_answer(int targets) {
    json list = json::array();
    for (int i = 0; i < targets; ++i) {
        list.push_back(json{{"mmsi", 574000000 + i}, {"name", "TAU CA " + std::to_string(i)},
                            {"isOwn", false}, {"shipClass", "A"}, {"lat", 10.25 + i * 1e-4},
                            {"lon", 107.05 - i * 1e-4}, {"cog", 181.5}, {"sog", 7.2},
                            {"heading", 180}, {"navStatus", "Đang đánh bắt"},
                            {"positionAt", "2026-12-12T14:59:05.123Z"}});
    }
    return json{{"targets", list}, {"own", nullptr}};
}

// The whole way of one answer: written as text by the answering thread,
// then made into the page's batch.
void BM_DeliveryBatchOfLiveAnswer(benchmark::State& state) {
    const json answer = json{{"kind", "answer"}, {"id", 1}, {"ok", true},
                             {"value", live_answer(static_cast<int>(state.range(0)))}};
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string batch = delivery_batch({message_text(answer)});
        bytes = batch.size();
        benchmark::DoNotOptimize(batch.data());
    }
    state.counters["batch_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_DeliveryBatchOfLiveAnswer)->Arg(100)->Arg(2000);

void BM_PostFromThreadsAndTake(benchmark::State& state) {
    const int threads = static_cast<int>(state.range(0));
    constexpr int kPerThread = 1000;
    for (auto _ : state) {
        PageOutbox outbox([] {});
        const auto page = outbox.current_page();
        std::vector<std::thread> posting;
        for (int t = 0; t < threads; ++t) {
            posting.emplace_back([&] {
                for (int i = 0; i < kPerThread; ++i) outbox.post(page, json{{"kind", "event"}, {"payload", i}});
            });
        }
        for (auto& thread : posting) thread.join();
        benchmark::DoNotOptimize(outbox.take_batch());
    }
    state.SetItemsProcessed(state.iterations() * threads * kPerThread);
}
BENCHMARK(BM_PostFromThreadsAndTake)->Arg(1)->Arg(4)->UseRealTime();

}  // namespace
}  // namespace sondrel::webview
