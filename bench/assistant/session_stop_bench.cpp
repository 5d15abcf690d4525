// The panel's wait on a token refresh, measured with the program's own
// session and chat code against a backend on loopback.
//
// BM_StopDuringTheAnswersRefresh: a question asked with the access token
// due, so that the question itself starts the refresh; Stop comes 0.5 s
// after the refresh reached the service, which either takes the request
// and never answers or answers after 3 s. Reported: the time from Stop to
// the chat command's answer, which frees the panel ("stop_to_answer_ms").
//
// BM_SignOutDuringARefresh: the sign-out 0.3 s into a refresh that takes
// 3 s. Reported: the time the sign-out takes ("sign_out_ms") and until the
// session read after it finds nobody signed in ("until_signed_out_ms").
//
// BM_NineRequestsRefusedAtOnce: the zone conditions tool over five
// species sends nine data requests together; each is refused 401 on the
// old token and answered on the new one, and a refresh takes 1 s.
// Reported: the refreshes ("refreshes") and the tool's whole time
// ("tool_ms").
//
// One iteration per case, each with a fresh backend, since a case lasts
// seconds; a refresh left running ends when its backend goes.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "assistant/chat_command.hpp"
#include "assistant/tools/zone_conditions.hpp"
#include "assistant/turn/assistant_turn.hpp"
#include "assistant/turn/running_requests.hpp"
#include "dispatch/fake_app.hpp"
#include "lib/data_stores.hpp"
#include "secret_store/secret_store.hpp"
#include "sondrel_auth/account_commands.hpp"
#include "sondrel_auth/session.hpp"
#include "support/fake_backend.hpp"
#include "support/temp_dir.hpp"
#include "support/wait_until.hpp"

namespace sondrel {
namespace {

using Clock = std::chrono::steady_clock;
using testing::FakeAnswer;

constexpr const char* kRefresh = "/api/v1/auth/refresh";

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

FakeAnswer new_tokens(int n) {
    const std::string id = std::to_string(n);
    return FakeAnswer::json(200, R"({"result":{"accessToken":"access-)" + id + R"(","refreshToken":"refresh-)" + id +
                                     R"(","accessTokenExpiresAt":"2096-01-01T00:00:00Z"}})");
}

// A signed-in session whose access token is due for renewal (or not).
void sign_in(AuthState& auth, bool due) {
    auth.keychain = secrets::memory_secret_store();
    auth.session = Session{"access-0", "refresh-0", nlohmann::json::object(), due ? 0 : 4'000'000'000};
    auth.keychain_checked = true;
}

// The session and the backend it talks to. The session is declared first,
// so that the backend goes first and a refresh left running ends with it.
struct Stage {
    explicit Stage(testing::FakeBackendOptions options = {}) : backend(std::move(options)) {
        ::setenv("SONDREL_BACKEND_URL", backend.base_url().c_str(), 1);
    }
    ~Stage() { ::unsetenv("SONDREL_BACKEND_URL"); }

    AuthState auth;
    testing::FakeBackend backend;
};

double stop_during_the_answers_refresh(bool service_silent) {
    testing::TempDir folder;
    auto stores = open_data_stores(folder.path().string(), system_clock_now());
    if (!stores) throw std::runtime_error(stores.error());
    AssistantState assistant(stores->ais, stores->spots, stores->chats);
    testing::FakeApp app;
    Stage stage;
    std::atomic<bool> refreshing{false};
    stage.backend.on("POST", kRefresh, [&refreshing, service_silent](const testing::RecordedRequest&) {
        refreshing = true;
        if (service_silent) return FakeAnswer::silence();
        FakeAnswer answer = new_tokens(1);
        answer.delay_before_headers = std::chrono::seconds(3);
        return answer;
    });
    sign_in(stage.auth, true);
    ChatRequest request;
    request.request_id = "req-1";
    request.conversation_id = "conv-1";
    request.user_message_id = "u-1";
    request.assistant_message_id = "a-1";
    request.message = "Gió thế nào ở rạn Hòn Tre?";
    request.language = "vi";
    const RunTurn run = [](TurnContext& turn) { return run_assistant_turn(turn); };
    auto answered = std::async(std::launch::async, [&] { return assistant_chat(app, assistant, stage.auth, request, run); });
    if (!testing::wait_until([&] { return refreshing.load(); })) throw std::runtime_error("no refresh");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const Clock::time_point stopped_at = Clock::now();
    if (!assistant_cancel(assistant.running_requests, "req-1")) throw std::runtime_error("nothing to stop");
    (void)answered.get();
    return ms_since(stopped_at);
}

void BM_StopDuringTheAnswersRefresh(benchmark::State& state) {
    const bool silent = state.range(0) != 0;
    state.SetLabel(silent ? "service silent" : "service answers after 3 s");
    double figure = 0;
    for (auto _ : state) figure = stop_during_the_answers_refresh(silent);
    state.counters["stop_to_answer_ms"] = figure;
}
BENCHMARK(BM_StopDuringTheAnswersRefresh)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_SignOutDuringARefresh(benchmark::State& state) {
    double sign_out_ms = 0;
    double until_signed_out_ms = 0;
    for (auto _ : state) {
        Stage stage;
        FakeAnswer slow = new_tokens(1);
        slow.delay_before_headers = std::chrono::seconds(3);
        stage.backend.answer("POST", kRefresh, slow);
        sign_in(stage.auth, true);
        auto checked = std::async(std::launch::async, [&] { return ensure_session(stage.auth); });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const Clock::time_point start = Clock::now();
        sondrel_logout(stage.auth);
        sign_out_ms = ms_since(start);
        if (sondrel_session(stage.auth, UiLanguage::english)["signedIn"] != false) {
            throw std::runtime_error("still signed in");
        }
        until_signed_out_ms = ms_since(start);
        (void)checked.get();
    }
    state.counters["sign_out_ms"] = sign_out_ms;
    state.counters["until_signed_out_ms"] = until_signed_out_ms;
}
BENCHMARK(BM_SignOutDuringARefresh)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_NineRequestsRefusedAtOnce(benchmark::State& state) {
    const std::vector<std::string> species = {"ca_thu", "ca_bac_ma", "ca_chich", "muc_noi", "muc_day"};
    int refreshes = 0;
    double tool_ms = 0;
    for (auto _ : state) {
        testing::FakeBackendOptions options;
        options.workers = 32;
        Stage stage(options);
        std::atomic<int> issued{0};
        stage.backend.on("POST", kRefresh, [&issued](const testing::RecordedRequest&) {
            FakeAnswer answer = new_tokens(++issued);
            answer.delay_before_headers = std::chrono::seconds(1);
            return answer;
        });
        // Refused on the token the tool began with, answered on any other.
        const testing::Responder data = [](const testing::RecordedRequest& request) {
            const std::string* token = request.header("Authorization");
            if (token != nullptr && *token == "Bearer access-0") return FakeAnswer::json(401, "");
            return FakeAnswer::json(200, R"({"result":{}})");
        };
        for (const char* path : {"/api/sondrel/species/point-summary", "/api/sondrel/closures",
                                 "/api/ocean/ocean-currents/stats"}) {
            stage.backend.on("GET", path, data);
        }
        stage.backend.on("POST", "/api/mobile-marine/fishing-zones/summary", data);
        for (const std::string& id : species) stage.backend.on("GET", "/api/ocean/fish-habitat-" + id + "/stats", data);
        sign_in(stage.auth, false);
        auto zone = validate_zone_polygon(std::string("z-1"), std::string("Gò"),
                                          Ring{{106, 10}, {106.5, 10}, {106.5, 10.5}, {106, 10.5}});
        if (!zone) throw std::runtime_error(zone.error());
        const DataApiContext context{stage.auth, UiLanguage::english, {}};
        const Clock::time_point start = Clock::now();
        (void)zone_conditions_tool(*zone, species, std::string("2025-06-10"), context);
        tool_ms = ms_since(start);
        refreshes = issued.load();
    }
    state.counters["refreshes"] = refreshes;
    state.counters["tool_ms"] = tool_ms;
}
BENCHMARK(BM_NineRequestsRefusedAtOnce)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
}  // namespace sondrel
