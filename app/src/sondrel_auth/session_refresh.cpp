#include "sondrel_auth/session_refresh.hpp"

#include <optional>
#include <utility>
#include <variant>

#include "sondrel_auth/backend_answers.hpp"
#include "sondrel_auth/backend_base_url.hpp"
#include "sondrel_auth/backend_requests.hpp"
#include "sondrel_auth/session.hpp"

namespace sondrel {

namespace {

constexpr const char* kRefreshPath = "/api/v1/auth/refresh";
constexpr const char* kLogoutPath = "/api/v1/auth/logout";

// What the backend said to a refresh.
struct RefreshAnswer {
    std::optional<TokenAnswer> tokens;  // a new pair
    bool refused = false;               // the refresh token is no longer valid
    std::string failure;                // otherwise: why there is no new token
};

RefreshAnswer read_refresh_answer(const ApiOutcome& outcome, const UtcClock& clock) {
    if (const auto* transport = std::get_if<TransportFailure>(&outcome)) return {std::nullopt, false, transport->text};
    const JsonReply& reply = std::get<JsonReply>(outcome);
    if (reply.status == 200) {
        std::optional<TokenAnswer> answer = parse_token_answer(reply.body, clock);
        if (!answer) return {std::nullopt, false, "unexpected refresh answer"};
        return {std::move(answer), false, {}};
    }
    // 408 and 429 ask to try later; they do not refuse the token.
    const bool try_later = reply.status == 408 || reply.status == 429;
    if (reply.status >= 400 && reply.status <= 499 && !try_later) return {std::nullopt, true, {}};
    const ErrorAnswer error = parse_error_answer(reply.status, reply.body);
    if (const auto* server = std::get_if<ServerFailure>(&error)) return {std::nullopt, false, server->message};
    const std::string& message = std::get<Rejection>(error).message;
    return {std::nullopt, false, message.empty() ? "HTTP " + std::to_string(reply.status) : message};
}

// Keeps what the refresh brought. Called with `session` held, the run still
// the one under way.
RefreshRun::Outcome adopt(AuthState& auth, RefreshAnswer answer) {
    if (answer.tokens) {
        TokenAnswer& tokens = *answer.tokens;
        // The keychain first: a new refresh token is never held only in
        // memory while the old one is stored.
        save_refresh_token(auth, tokens.refresh_token);
        auth.session = Session{tokens.access_token, tokens.refresh_token, std::move(tokens.user),
                               tokens.access_expires_at};
        return {RefreshRun::End::token, auth.session->access_token};
    }
    if (answer.refused) {
        delete_refresh_token(auth);
        auth.session.reset();
        return {RefreshRun::End::signed_out, {}};
    }
    return {RefreshRun::End::failure, std::move(answer.failure)};
}

// The service refused the refresh token and the session is gone: told
// unless a sign-in has put a session of its own in place since.
void tell_refresh_refused(AuthState& auth) {
    auth.session_ended.tell_if([&auth] {
        std::lock_guard session_lock(auth.session_mutex);
        return !auth.session;
    });
}

// The stop check of the background requests: the program's end has passed
// its deadline.
http::StopCheck past_closing_deadline(const AuthState& auth) {
    return [&auth] { return auth.background.past_deadline(); };
}

void send_sign_out(const AuthState& auth, const std::string& base_url, const std::string& refresh_token) {
    const nlohmann::json body = {{"refreshToken", refresh_token}};
    (void)send_json("POST", base_url, kLogoutPath, body, std::nullopt, std::nullopt, past_closing_deadline(auth));
}

// The refresh itself, on a thread of the background work. The base URL is
// the one of the moment the refresh began.
void run_refresh(AuthState& auth, const std::shared_ptr<RefreshRun>& run, const std::string& base_url,
                 const std::string& refresh_token) {
    const nlohmann::json body = {{"refreshToken", refresh_token}};
    RefreshAnswer answer = read_refresh_answer(
        send_json("POST", base_url, kRefreshPath, body, std::nullopt, std::nullopt, past_closing_deadline(auth)),
        auth.clock);
    std::optional<RefreshRun::Outcome> outcome;
    {
        std::lock_guard session_lock(auth.session_mutex);
        if (auth.refresh_run == run) {
            auth.refresh_run.reset();
            outcome = adopt(auth, std::move(answer));
        }
    }
    if (outcome) {
        // The session holds what the refresh brought; its waiters hear of
        // it now. A refused refresh is told to the page first, so that it
        // hears that the service ended the session before their answers
        // say so.
        if (outcome->end == RefreshRun::End::signed_out) tell_refresh_refused(auth);
        run->finish(std::move(*outcome));
        return;
    }
    // Let go by a sign-in or a sign-out: nothing is kept. After a sign-out
    // the service hears of it with the token that is live now; a refused
    // one is closed already.
    if (!run->signed_out() || answer.refused) return;
    send_sign_out(auth, base_url, answer.tokens ? answer.tokens->refresh_token : refresh_token);
}

}  // namespace

std::shared_ptr<RefreshRun> start_refresh(AuthState& auth) {
    auto run = std::make_shared<RefreshRun>();
    auth.refresh_run = run;
    auth.background.spawn([&auth, run, base_url = backend_base_url(), token = auth.session->refresh_token] {
        run_refresh(auth, run, base_url, token);
    });
    return run;
}

std::shared_ptr<RefreshRun> let_refresh_go(AuthState& auth, bool signed_out) {
    std::shared_ptr<RefreshRun> run = std::exchange(auth.refresh_run, nullptr);
    if (!run) return run;
    if (signed_out) run->mark_signed_out();
    run->finish({RefreshRun::End::let_go, {}});
    return run;
}

void tell_signed_out(AuthState& auth, std::string refresh_token) {
    auth.background.spawn([&auth, base_url = backend_base_url(), token = std::move(refresh_token)] {
        send_sign_out(auth, base_url, token);
    });
}

void end_background_work(AuthState& auth, std::chrono::steady_clock::time_point deadline) {
    auth.background.end_by(deadline);
}

}  // namespace sondrel
