// The renewal of the access token, run by itself (refresh_run.hpp), and
// the sign-out told to the service, both left running as background work
// of the AuthState.
//
// What bounds the work left running: each is one request on auth_client,
// which gives up after 15 s without a connection and 30 s for the whole
// request. A refresh whose callers were all stopped therefore ends within
// 30 s; the session and the keychain hold the rotated tokens when it ends.
// A refresh let go by a sign-out keeps nothing and signs nobody in again;
// it tells the service of the sign-out with the refresh token that is live
// when it ends (the new one when it got one), so that no session is left
// open there for this device. A refresh the service refuses ends the
// session, which is told (session_end_notice.hpp) before the callers that
// waited for it hear of it.
//
// The program's end cannot wait that long (end_background_work): from its
// deadline on, the requests are given up (within about a second, as
// send_json asks its stop check) and none is sent any more. A refresh
// whose answer came before that still keeps it, keychain and session, so
// the next start finds the token the service rotated to; one given up
// keeps nothing and leaves the session and the stored token as they were.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "sondrel_auth/auth_state.hpp"

namespace sondrel {

// Starts a refresh of the session's refresh token and makes it the run
// under way. Called with `session` held and a session present.
std::shared_ptr<RefreshRun> start_refresh(AuthState& auth);

// Lets the run under way go, if there is one: its callers look at the
// session again at once, and it keeps nothing when it ends. After a
// sign-out (`signed_out`) it tells the service itself. Called with
// `session` held; gives the run let go, or null.
std::shared_ptr<RefreshRun> let_refresh_go(AuthState& auth, bool signed_out);

// Tells the service, in the background, that the device signed out; the
// answer does not matter.
void tell_signed_out(AuthState& auth, std::string refresh_token);

// How long the background work gets once the program is closing: a
// refresh the service answers within it is kept.
inline constexpr std::chrono::milliseconds kClosingGrace{2500};

// The program is closing: the background work gives up what the service
// has not answered by `deadline` and ends. Returns once all of it has
// ended (a second or so past the deadline at the most, plus the keychain
// write of a refresh answered in time), whoever else still holds `auth`.
void end_background_work(AuthState& auth, std::chrono::steady_clock::time_point deadline);

}  // namespace sondrel
