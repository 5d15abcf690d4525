// A session against the fake backend: the base address points at it, the
// clock is the test's, and the keychain is a store in memory that counts
// how it is used.
#pragma once

#include <atomic>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "secret_store/secret_store.hpp"
#include "sondrel_auth/auth_state.hpp"
#include "support/fake_backend.hpp"
#include "support/wait_until.hpp"

namespace sondrel::testing {

class CountingKeychain final : public secrets::SecretStore {
public:
    Result<std::optional<std::string>> read() override {
        std::lock_guard lock(mutex_);
        ++reads;
        return value;
    }
    Status write(std::string_view secret) override {
        std::lock_guard lock(mutex_);
        ++writes;
        value = std::string(secret);
        return {};
    }
    Status remove() override {
        std::lock_guard lock(mutex_);
        ++removes;
        value.reset();
        return {};
    }
    std::optional<std::string> stored() {
        std::lock_guard lock(mutex_);
        return value;
    }

    std::optional<std::string> value;
    int reads = 0;
    int writes = 0;
    int removes = 0;

private:
    std::mutex mutex_;
};

inline constexpr std::int64_t kStartSeconds = 1'700'000'000;

// A refresh answer with a given access token and expiry (Unix seconds).
inline FakeAnswer token_answer(const std::string& access, const std::string& refresh, std::int64_t expires_at,
                               const std::string& user = R"({"id":1,"username":"ha"})") {
    const std::time_t seconds = static_cast<std::time_t>(expires_at);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return FakeAnswer::json(200, R"({"result":{"accessToken":")" + access + R"(","refreshToken":")" + refresh +
                                     R"(","accessTokenExpiresAt":")" + text + R"(","user":)" + user + "}}");
}

// A token refresh the service takes and holds until the test lets it go,
// so that a test can act while it is under way. `on_arrival` runs as it
// reaches the service (a Stop pressed then, say). Let go at the latest when
// the holder goes; a refresh still held after the test's wait limit fails
// the test.
class HeldRefresh {
public:
    HeldRefresh(FakeBackend& backend, FakeAnswer answer, std::function<void()> on_arrival = {})
        : state_(std::make_shared<State>()) {
        backend.on("POST", "/api/v1/auth/refresh",
                   [state = state_, answer = std::move(answer), on_arrival = std::move(on_arrival)](const RecordedRequest&) {
                       if (on_arrival) on_arrival();
                       state->arrived = true;
                       EXPECT_TRUE(ready_within(state->released)) << "the held refresh was never let go";
                       return answer;
                   });
    }
    ~HeldRefresh() { let_go(); }
    HeldRefresh(const HeldRefresh&) = delete;
    HeldRefresh& operator=(const HeldRefresh&) = delete;

    // Waits until the refresh has reached the service.
    bool arrived() const {
        return wait_until([this] { return state_->arrived.load(); });
    }
    void let_go() {
        std::call_once(state_->once, [this] { state_->release.set_value(); });
    }

private:
    struct State {
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        std::once_flag once;
        std::atomic<bool> arrived{false};
    };
    std::shared_ptr<State> state_;
};

class SessionFixture : public ::testing::Test {
protected:
    explicit SessionFixture(FakeBackendOptions options = {}) : backend(std::move(options)) {
        ::setenv("SONDREL_BACKEND_URL", backend.base_url().c_str(), 1);
        auth = make_auth();
    }
    ~SessionFixture() override { ::unsetenv("SONDREL_BACKEND_URL"); }

    std::unique_ptr<AuthState> make_auth() {
        auto state = std::make_unique<AuthState>();
        state->keychain = keychain;
        state->clock = [this] { return UtcTime(std::chrono::seconds(now.load())); };
        return state;
    }

    // A signed-in session whose access token has `left` seconds of life.
    void sign_in(std::int64_t left, const std::string& user = R"({"id":1})") {
        std::lock_guard lock(auth->session_mutex);
        auth->session = Session{"access-1", "refresh-1", nlohmann::json::parse(user), now.load() + left};
        std::lock_guard checked(auth->keychain_checked_mutex);
        auth->keychain_checked = true;
    }

    // A copy of the session as it stands, taken under its lock.
    std::optional<Session> current_session() {
        std::lock_guard lock(auth->session_mutex);
        return auth->session;
    }

    FakeBackend backend;
    std::shared_ptr<CountingKeychain> keychain = std::make_shared<CountingKeychain>();
    std::atomic<std::int64_t> now{kStartSeconds};
    std::unique_ptr<AuthState> auth;
};

}  // namespace sondrel::testing
