// The program's end while the session still has work in the background,
// measured with the program's own session code against a backend on
// loopback. The end is what the shell does once its window has closed:
// the session's background work is given its deadline and waited for,
// then the state is let go (the process then ends at once).
//
// BM_EndWithASignOutNoticeOutstanding: signed in, Sign out, the service
// takes the sign-out notice and never answers; the end comes 3 s after the
// sign-out. Reported: the time the end takes ("end_ms").
//
// BM_EndDuringARefresh: a question asked with the access token due starts
// the refresh and is stopped as it reaches the service, so the refresh
// goes on by itself;
// the service rotates the refresh token on receipt and answers 3 s later,
// or never; the end comes 1.3 s after the refresh reached the service,
// with the question's status read still holding the session state or
// not. Reported: the time the end takes ("end_ms") and whether the
// keychain holds the new refresh token when it returns, for the next
// start ("kept").
//
// One iteration per case, each with a fresh backend, since a case lasts
// seconds.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "secret_store/secret_store.hpp"
#include "sondrel_auth/account_commands.hpp"
#include "sondrel_auth/session.hpp"
#include "sondrel_auth/session_refresh.hpp"
#include "support/fake_backend.hpp"
#include "support/wait_until.hpp"

namespace sondrel {
namespace {

using Clock = std::chrono::steady_clock;
using testing::FakeAnswer;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The session and the backend it talks to; the backend goes first, so
// that work still waiting on it ends with it.
struct Stage {
    Stage() { ::setenv("SONDREL_BACKEND_URL", backend.base_url().c_str(), 1); }
    ~Stage() { ::unsetenv("SONDREL_BACKEND_URL"); }

    std::shared_ptr<AuthState> auth = std::make_shared<AuthState>();
    testing::FakeBackend backend;
};

void sign_in(AuthState& auth, bool due) {
    auth.keychain = secrets::memory_secret_store();
    (void)auth.keychain->write("refresh-0");
    auth.session = Session{"access-0", "refresh-0", nlohmann::json::object(), due ? 0 : 4'000'000'000};
    auth.keychain_checked = true;
}

// The shell's end, `auth` its own reference: the time until the process
// may end.
double end_program(std::shared_ptr<AuthState>& auth) {
    const Clock::time_point start = Clock::now();
    end_background_work(*auth, Clock::now() + kClosingGrace);
    auth.reset();
    return ms_since(start);
}

void BM_EndWithASignOutNoticeOutstanding(benchmark::State& state) {
    double end_ms = 0;
    for (auto _ : state) {
        Stage stage;
        stage.backend.answer("POST", "/api/v1/auth/logout", FakeAnswer::silence());
        sign_in(*stage.auth, false);
        sondrel_logout(*stage.auth);
        if (!testing::wait_until([&] { return !stage.backend.requests_to("/api/v1/auth/logout").empty(); })) {
            throw std::runtime_error("the service was not told");
        }
        std::this_thread::sleep_for(std::chrono::seconds(3));
        end_ms = end_program(stage.auth);
    }
    state.counters["end_ms"] = end_ms;
}
BENCHMARK(BM_EndWithASignOutNoticeOutstanding)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_EndDuringARefresh(benchmark::State& state) {
    const bool silent = state.range(0) != 0;
    const bool held_elsewhere = state.range(1) != 0;
    state.SetLabel(std::string(silent ? "service silent" : "service answers after 3 s") +
                   (held_elsewhere ? ", state held elsewhere" : ""));
    double end_ms = 0;
    bool kept = false;
    for (auto _ : state) {
        // Declared first, so that it goes last, after the backend.
        std::shared_ptr<AuthState> status_read;
        Stage stage;
        std::atomic<bool> arrived{false};
        stage.backend.on("POST", "/api/v1/auth/refresh", [&arrived, silent](const testing::RecordedRequest&) {
            arrived = true;
            if (silent) return FakeAnswer::silence();
            FakeAnswer answer = FakeAnswer::json(200, R"({"result":{"accessToken":"access-1","refreshToken":"refresh-1",)"
                                                      R"("accessTokenExpiresAt":"2096-01-01T00:00:00Z"}})");
            answer.delay_before_headers = std::chrono::seconds(3);
            return answer;
        });
        sign_in(*stage.auth, true);
        if (held_elsewhere) status_read = stage.auth;
        const std::shared_ptr<secrets::SecretStore> keychain = stage.auth->keychain;
        const SessionCheck check = ensure_session(*stage.auth, [&arrived] { return arrived.load(); });
        if (check.state != SessionCheck::State::stopped) throw std::runtime_error("the question was not stopped");
        std::this_thread::sleep_for(std::chrono::milliseconds(1300));
        end_ms = end_program(stage.auth);
        // What the next start finds.
        const Result<std::optional<std::string>> stored = keychain->read();
        kept = stored && *stored == std::optional<std::string>("refresh-1");
    }
    state.counters["end_ms"] = end_ms;
    state.counters["kept"] = kept ? 1 : 0;
}
BENCHMARK(BM_EndDuringARefresh)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
}  // namespace sondrel
