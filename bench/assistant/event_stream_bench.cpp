// How fast one gateway answer is read, and how long a turn's gateway round
// trips take against the loopback fake gateway.
//
// Deltas: 64 MiB of answer-text events of about 150 bytes, in 16 KiB pieces
// as libcurl hands them over, through the whole reader (cutting, JSON,
// parts, a page that discards the events). Bar: 20 MB/s (JSON parsing caps
// it near 60 MB/s).
// One big event: a 4 MiB event arriving in 1 KiB pieces. A cutter that
// searched the whole buffer again for every piece would fall far behind.
// Bar: 40 MB/s.
// Turn: two gateway requests of 100 deltas each over loopback HTTP with a
// stand-in tool between them, no chat store. Bar: median 10 ms.
// Chat turn: the whole chat command with the real chat store (SQLite files
// in a temporary folder): the question stored, one answer of 100 deltas
// streamed over loopback HTTP, the answer stored. Each turn opens its own
// conversation, so the stored history does not grow from turn to turn.
// Report only, no bar.
#include <atomic>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "assistant/chat_command.hpp"
#include "assistant/gateway/gateway_request.hpp"
#include "assistant/gateway/gateway_stream.hpp"
#include "assistant/turn/assistant_turn.hpp"
#include "assistant/turn/turn_loop.hpp"
#include "dispatch/fake_app.hpp"
#include "lib/data_stores.hpp"
#include "sondrel_auth/auth_state.hpp"
#include "support/fake_backend.hpp"
#include "support/temp_dir.hpp"

namespace sondrel {
namespace {

using nlohmann::json;

std::string delta_event(std::size_t i) {
    // About 150 bytes with the framing.
    std::string text = "Gió đông bắc cấp 5, sóng 1,5 m; cá ngừ vây vàng quanh rạn số " + std::to_string(i % 1000) + ". ";
    return "data: " + json{{"type", "response.output_text.delta"}, {"delta", text}}.dump() + "\n\n";
}

std::vector<std::string> pieces_of(const std::string& stream, std::size_t piece) {
    std::vector<std::string> pieces;
    for (std::size_t at = 0; at < stream.size(); at += piece) pieces.push_back(stream.substr(at, piece));
    return pieces;
}

void read_all(const std::vector<std::string>& pieces, std::size_t max_event_bytes) {
    MessageParts parts;
    const TurnEvents events{nullptr, "bench"};
    const CancelFlag cancel = new_cancel_flag();
    GatewayStreamReader reader(StreamTurn{parts, events, cancel, UiLanguage::english}, max_event_bytes);
    http::ResponseHead head;
    head.status = 200;
    reader.on_head(head);
    for (const std::string& piece : pieces) reader.on_piece(piece);
    GatewayResult result = reader.finish(std::nullopt);
    benchmark::DoNotOptimize(result);
    benchmark::DoNotOptimize(parts);
}

void BM_TextDeltas(benchmark::State& state) {
    std::string stream;
    for (std::size_t i = 0; stream.size() < (64u << 20); ++i) stream += delta_event(i);
    const std::vector<std::string> pieces = pieces_of(stream, 16 << 10);
    for (auto _ : state) read_all(pieces, kMaxStreamEventBytes);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_TextDeltas)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OneBigEvent(benchmark::State& state) {
    const std::string text(4u << 20, 'x');
    const std::string stream =
        "data: " + json{{"type", "response.output_text.delta"}, {"delta", text}}.dump() + "\n\n";
    const std::vector<std::string> pieces = pieces_of(stream, 1 << 10);
    for (auto _ : state) read_all(pieces, kMaxStreamEventBytes);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_OneBigEvent)->Unit(benchmark::kMillisecond);

ToolRun stand_in_tool(ToolCallScope&, const json& input) { return ToolRun::success("ok", {{"echo", input}}); }
const ToolEntry kTools[] = {{"echo", stand_in_tool}};

void BM_TurnOverLoopback(benchmark::State& state) {
    testing::FakeBackend backend;
    std::vector<std::string> first;
    std::vector<std::string> second;
    for (std::size_t i = 0; i < 100; ++i) {
        first.push_back(delta_event(i));
        second.push_back(delta_event(i));
    }
    const json call = {{"type", "function_call"}, {"call_id", "c1"}, {"name", "echo"}, {"arguments", "{}"}};
    first.push_back(testing::sse_event(
        json{{"type", "response.completed"}, {"response", {{"output", json::array({call})}}}}.dump()));
    second.push_back(testing::sse_event(R"({"type":"response.completed","response":{}})"));
    int request = 0;
    backend.on("POST", "/api/v1/ai/responses", [&](const testing::RecordedRequest&) {
        return testing::FakeAnswer::events(request++ % 2 == 0 ? first : second);
    });

    http::ClientOptions options;
    options.connect_timeout = std::chrono::seconds(15);
    options.request_timeout = std::chrono::seconds(300);
    const std::shared_ptr<http::Client> client = http::Client::create(options).value();
    AuthState auth;
    auth.session = Session{"token", "refresh", nullptr, std::numeric_limits<std::int64_t>::max() / 2};
    auth.keychain_checked = true;
    const GatewayTarget target{client, backend.base_url() + "/api/v1/ai/responses", "conv", "turn"};

    for (auto _ : state) {
        MessageParts parts;
        const TurnEvents events{nullptr, "bench"};
        const CancelFlag cancel = new_cancel_flag();
        ToolCallScope scope{nullptr, parts, events, UiLanguage::english};
        const StreamTurn stream{parts, events, cancel, UiLanguage::english};
        TurnLoop loop{scope, cancel, kTools,
                      [&](const json& body) { return exchange_with_gateway(auth, target, body, stream); },
                      {json{{"type", "message"}}}, json::array(), "turn"};
        TurnEnd end = run_turn_loop(loop);
        benchmark::DoNotOptimize(end);
    }
}
BENCHMARK(BM_TurnOverLoopback)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// A page that reads each event's text and drops it.
class DiscardingApp : public testing::FakeApp {
public:
    void emit_ordered(std::string_view, const nlohmann::ordered_json& payload) override {
        benchmark::DoNotOptimize(payload.dump());
    }
};

void BM_ChatTurnWithStore(benchmark::State& state) {
    testing::FakeBackend backend;
    std::vector<std::string> answer;
    for (std::size_t i = 0; i < 100; ++i) answer.push_back(delta_event(i));
    answer.push_back(testing::sse_event(R"({"type":"response.completed","response":{"model":"m"}})"));
    backend.answer("POST", "/api/v1/ai/responses", testing::FakeAnswer::events(answer));
    ::setenv("SONDREL_BACKEND_URL", backend.base_url().c_str(), 1);

    testing::TempDir folder;
    auto stores = open_data_stores(folder.path().string(), system_clock_now());
    if (!stores) {
        state.SkipWithError(stores.error().c_str());
        return;
    }
    AssistantState assistant(stores->ais, stores->spots, stores->chats);
    AuthState auth;
    auth.session = Session{"token", "refresh", nullptr, std::numeric_limits<std::int64_t>::max() / 2};
    auth.keychain_checked = true;
    DiscardingApp app;
    http::ClientOptions options;
    options.connect_timeout = std::chrono::seconds(15);
    options.request_timeout = std::chrono::seconds(300);
    const TurnSetup setup{http::Client::create(options).value(), system_clock_now, assistant_tools()};
    const RunTurn run = [&setup](TurnContext& turn) { return run_assistant_turn(turn, setup); };

    std::size_t turn = 0;
    for (auto _ : state) {
        const std::string n = std::to_string(turn++);
        ChatRequest request;
        request.request_id = "req-" + n;
        request.conversation_id = "conv-" + n;
        request.user_message_id = "u-" + n;
        request.assistant_message_id = "a-" + n;
        request.message = "Gió thế nào ở rạn Hòn Tre?";
        request.language = "vi";
        auto answered = assistant_chat(app, assistant, auth, request, run);
        if (!answered) {
            state.SkipWithError(answered.error().c_str());
            break;
        }
        benchmark::DoNotOptimize(answered);
    }
    ::unsetenv("SONDREL_BACKEND_URL");
}
BENCHMARK(BM_ChatTurnWithStore)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace sondrel
