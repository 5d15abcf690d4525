// A window test that needs the user signed in puts a session in place as the
// account panel's sign-in leaves it, without walking the form: an access
// token valid for an hour, the keychain already looked at; and lets it
// lapse when the test needs the next request to refresh it first.
//
// SignedInWindowTest goes with it: a stand-in for the maker's service on
// loopback (`backend`; it says that the assistant is ready and knows no saved
// zones, and a test adds what it needs), the program pointed at it for the
// test's length, an update service that has nothing to offer, and a builder
// whose setup prepares the application as start-up does and signs in before
// the test's own setup runs.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <utility>

#include <nlohmann/json.hpp>

#include "lib/app_setup.hpp"
#include "shell/app_under_xvfb.hpp"
#include "shell/quiet_updates.hpp"
#include "shell/run_app.hpp"
#include "sondrel_auth/auth_state.hpp"
#include "support/fake_backend.hpp"
#include "webview/app.hpp"

namespace sondrel::testing {

inline void sign_in_for_test(webview::App& app) {
    auto auth = app.state<AuthState>();
    if (!auth) return;
    std::lock_guard session(auth->session_mutex);
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    auth->session = Session{"access-1", "refresh-1", nlohmann::json{{"id", 1}, {"username", "skipper"}}, now + 3600};
    std::lock_guard checked(auth->keychain_checked_mutex);
    auth->keychain_checked = true;
}

// The session as the program holds it once the access token has lapsed at
// sea: the next request asks for a refresh first.
inline void let_the_session_lapse(webview::App& app) {
    auto auth = app.state<AuthState>();
    if (!auth) return;
    std::lock_guard session(auth->session_mutex);
    if (auth->session) auth->session->access_expires_at = 0;
}

class SignedInWindowTest : public AppUnderXvfb {
protected:
    void SetUp() override {
        AppUnderXvfb::SetUp();
        if (IsSkipped()) return;
        backend.answer("GET", "/api/v1/ai/status",
                       FakeAnswer::json(200, R"({"result":{"configured":true,"model":"assistant"}})"));
        backend.answer("GET", "/api/v1/fishing-zones", FakeAnswer::json(200, R"({"result":[]})"));
        ::setenv("SONDREL_BACKEND_URL", backend.base_url().c_str(), 1);
    }

    void TearDown() override { ::unsetenv("SONDREL_BACKEND_URL"); }

    // The application, signed in once its setup has run; then `setup`.
    webview::AppBuilder signed_in_app(std::function<Status(webview::App&)> setup) {
        webview::AppBuilder builder =
            assemble_app(updates.updater([] { return Status{Error{"no restart in this test"}}; }));
        builder.setup([setup = std::move(setup)](webview::App& app) -> Status {
            if (Status status = app_setup(app); !status) return status;
            sign_in_for_test(app);
            return setup(app);
        });
        return builder;
    }

    FakeBackend backend;
    QuietUpdateService updates;
};

}  // namespace sondrel::testing
