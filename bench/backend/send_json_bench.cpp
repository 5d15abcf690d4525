// JSON round trips to the fake backend over TLS on one client, one request
// after another: what the session's requests cost once a connection is
// open (the bar is 2,000 a second, which needs the connection reused).
#include <benchmark/benchmark.h>

#include "sondrel_auth/backend_requests.hpp"
#include "support/fake_backend.hpp"

namespace sondrel {
namespace {

void BM_SendJsonOverTls(benchmark::State& state) {
    testing::FakeBackend backend(testing::FakeBackendOptions::with_tls());
    backend.answer("POST", "/api/v1/echo",
                   testing::FakeAnswer::json(200, R"({"result":{"id":42,"name":"Hải Âu","ok":true}})"));
    http::ClientOptions options;
    options.connect_timeout = std::chrono::seconds(15);
    options.request_timeout = std::chrono::seconds(30);
    options.ca_file = backend.ca_file();
    auto client = http::Client::create(options);
    if (!client) {
        state.SkipWithError(client.error().c_str());
        return;
    }
    const nlohmann::json body = {{"refreshToken", "r"}};
    for (auto _ : state) {
        ApiOutcome outcome = send_json(*client, "POST", backend.base_url(), "/api/v1/echo", body, "token");
        if (!std::holds_alternative<JsonReply>(outcome) || std::get<JsonReply>(outcome).status != 200) {
            state.SkipWithError("request failed");
            return;
        }
        benchmark::DoNotOptimize(outcome);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["connections"] = static_cast<double>(backend.connection_count());
}
BENCHMARK(BM_SendJsonOverTls)->UseRealTime()->MinTime(2.0);

}  // namespace
}  // namespace sondrel
