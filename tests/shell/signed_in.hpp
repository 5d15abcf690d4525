// A window test that needs the user signed in puts a session in place as the
// account panel's sign-in leaves it, without walking the form: an access
// token valid for an hour, the keychain already looked at.
#pragma once

#include <chrono>
#include <mutex>

#include <nlohmann/json.hpp>

#include "sondrel_auth/auth_state.hpp"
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

}  // namespace sondrel::testing
