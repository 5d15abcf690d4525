// The user's session with the maker's backend: a valid access token on
// demand (refreshed when 60 s or less of its life remain, also right after a
// restart from the refresh token in the keychain), authenticated requests
// with one refresh-and-retry after a 401, adopting a new sign-in, and the
// snapshot the page shows.
//
// A refused refresh (a 4xx other than 408 and 429) signs the user out on
// this device; an unreachable backend, a server error or a "try later" never
// does. Every function here blocks its (worker) thread for the requests it
// makes.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "sondrel_auth/auth_state.hpp"
#include "sondrel_auth/backend_answers.hpp"
#include "sondrel_auth/backend_requests.hpp"
#include "sondrel_auth/ui_language.hpp"

namespace sondrel {

// The outcome of ensure_session: a token, signed out, a failure text (a
// session exists but could not be renewed now; it is kept), or stopped (the
// caller's stop check held before a token could be had; only a caller that
// gave one sees it).
struct SessionCheck {
    enum class State { token, signed_out, failure, stopped };
    State state = State::signed_out;
    std::string text;  // the token, or the failure text

    bool has_token() const { return state == State::token; }
};

// A token due for renewal is renewed by one refresh, which runs by itself
// (session_refresh.hpp); every caller that needs a token while it runs
// waits for that one. Without `stop_when`, a caller waits as long as it
// takes. With it, a caller that has been stopped leaves within about a
// tenth of a second once the check holds: while another caller holds the
// session for a moment, while a refresh runs (its own or another's), and
// before a refresh it would start, which it then does not start. It is
// stopped. The refresh it leaves runs to its end (or until the program's
// end gives it up, session_refresh.hpp) and is kept: the session
// is shared, and a refresh given up half-way could lose the refresh token
// the backend has just issued. A token still valid is handed out all the
// same, and so is "signed out": they cost nothing to learn, and stopped is
// kept for what the stop changed; a caller asks its own check before it
// uses the token anyway. A sign-in or sign-out during a refresh counts at
// once: its callers find the new session, or nobody signed in.
SessionCheck ensure_session(AuthState& auth, const http::StopCheck& stop_when = {});

// After `refused_token` was answered 401: renews the session's token when
// it is still that one, and hands out the newer one when another caller
// has renewed it meanwhile, so that requests refused together share one
// refresh. A caller already stopped renews nothing.
SessionCheck force_refresh(AuthState& auth, std::string_view refused_token, const http::StopCheck& stop_when = {});

struct AuthedReply {
    // stopped: the caller's stop check held before the whole answer came.
    enum class State { reply, signed_out, unreachable, stopped };
    State state = State::unreachable;
    JsonReply reply;  // for State::reply
};

// The one way to call the backend with the user's token. `path` is appended
// to the base URL; `time_limit` replaces the client's 30 s. A 401 is
// answered by one refresh and one more try; a 401 to that try is signed
// out (the session is kept) and tells that the service has ended the
// session (tell_token_refused).
//
// With `stop_when`, the caller can give the request up: once the check
// holds, nothing more is sent, and a request under way ends within about a
// second (send_json) as stopped, unless its answer had come whole. No
// refresh is started for it (the check goes to ensure_session and
// force_refresh, above), and it waits for none: not for another caller's,
// not for its own, and it starts none for a 401 that came after the stop.
// A refresh it had already begun runs to its end by itself.
AuthedReply authed_request(AuthState& auth, std::string_view method, std::string_view path,
                           const std::optional<nlohmann::json>& body,
                           std::optional<std::chrono::milliseconds> time_limit = std::nullopt,
                           const http::StopCheck& stop_when = {});

// A request sent with `access_token`, fresh from a refresh, was refused
// with 401 again: the end of the session is told (session_end_notice.hpp)
// while the session still holds that token. One that holds another has
// been signed in anew; one that is gone ended by a refused refresh, which
// told it already, or by the user's own sign-out.
void tell_token_refused(AuthState& auth, std::string_view access_token);

struct SessionInfo {
    bool signed_in = false;
    std::string backend_url;
    nlohmann::json user;  // the six keys the page shows, or null
    bool must_change_password = false;
    std::optional<std::string> message;
    std::vector<std::string> signed_out_devices;
};

SessionInfo session_info(AuthState& auth, UiLanguage language);

// Adopts a new sign-in; the signed-out device names come from the whole
// answer body.
SessionInfo store_session(AuthState& auth, const TokenAnswer& answer, const nlohmann::json& body,
                          UiLanguage language);

// The answer of the session and sign-in commands, keys in the page's order.
nlohmann::ordered_json session_json(const SessionInfo& info);

// Control characters (C0, DEL, C1) removed, white space trimmed, at most 100
// characters; nothing when empty.
std::optional<std::string> clean_device_text(std::string_view text);

// The keychain writes. They never fail towards the caller: a failed save
// writes one line to standard error, a failed delete is ignored.
void save_refresh_token(AuthState& auth, std::string_view token);
void delete_refresh_token(AuthState& auth);

}  // namespace sondrel
