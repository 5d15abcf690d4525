// The state of the account commands, registered at start-up right after the
// update state so that every account command finds it from the first call.
//
// It holds the user's session (the access token in memory only, the refresh
// token also in the keychain) behind two locks, `session` and
// `keychain_checked`; a thread that needs both takes `session` first. Each
// asynchronous command runs on a worker thread of its own, so blocking
// mutexes serve. `session` is held only for short steps, never across a
// request: a token refresh runs by itself (`refresh_run`), and commands
// that need a token meanwhile wait for that one refresh and then find the
// fresh token. A waiter that has been stopped (the user pressed Stop, or
// signed out) gives the wait up instead, for the lock (StoppableMutex) as
// for the refresh.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/stoppable_mutex.hpp"
#include "runtime/task_group.hpp"
#include "secret_store/secret_store.hpp"
#include "sondrel_auth/refresh_run.hpp"
#include "sondrel_auth/session_end_notice.hpp"
#include "time/utc_time.hpp"

namespace sondrel {

struct Session {
    std::string access_token;       // empty for a session restored from the keychain
    std::string refresh_token;
    nlohmann::json user;            // as the token answer gave it; null when restored
    std::int64_t access_expires_at = 0;  // Unix seconds; 0 forces a refresh
};

// The keychain entry of the refresh token: the application identifier
// followed by ".backend", account "refresh-token".
inline constexpr const char* kKeychainService = "com.halvoria.sondrel.app.backend";
inline constexpr const char* kKeychainAccount = "refresh-token";

// The keychain entry in the desktop's Secret Service (in memory when there
// is none, with one line on standard error).
std::shared_ptr<secrets::SecretStore> open_keychain();

struct AuthState {
    StoppableMutex session_mutex;
    std::optional<Session> session;  // absent: signed out or not yet known
    // The refresh under way, if any; guarded by `session`. A sign-in or a
    // sign-out lets it go, and nothing it brings is kept then.
    std::shared_ptr<RefreshRun> refresh_run;

    std::mutex keychain_checked_mutex;
    // Set when the keychain is first read, and by a sign-in or sign-out: the
    // keychain is read at most once per process, never after either.
    bool keychain_checked = false;

    // Where the refresh token is kept, and the clock token expiry is
    // measured against; tests hand in their own.
    std::shared_ptr<secrets::SecretStore> keychain = open_keychain();
    UtcClock clock = system_clock_now;

    // Told when the service ends the session (the setup hook has it tell
    // the page); a sign-in holds it while its session takes the old one's
    // place.
    SessionEndNotice session_ended;

    // The work left running: a refresh whose callers were stopped, the
    // service told of a sign-out. Declared last, so that it is destroyed
    // first: its destructor waits for that work, which uses the rest. The
    // state outlives the window: the program's end gives this work a
    // deadline and waits for it (end_background_work), whoever else holds
    // the state then.
    platform::TaskGroup background;
};

}  // namespace sondrel
