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
#pragma once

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

}  // namespace sondrel
