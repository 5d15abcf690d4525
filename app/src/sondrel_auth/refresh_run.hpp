// One renewal of the access token, shared by every caller that needs a
// token while it runs.
//
// The refresh request goes on by itself, off the callers' threads: a
// caller that is stopped (the user pressed Stop, or signed out) leaves the
// wait at once, while the request runs to its end, so that the refresh
// token the backend issues with it is never lost (only the program's end
// cuts it short, session_refresh.hpp). Callers that come while it runs
// join it rather than start another. A sign-in or a sign-out lets a run go
// before it ends (let_go): its callers are told to look at the session
// again, and what it brings is not kept.
#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>

#include "http/http_request.hpp"

namespace sondrel {

class RefreshRun {
public:
    enum class End {
        token,       // `text` is the new access token
        signed_out,  // the backend refused the refresh token
        failure,     // `text` says why; the session is kept
        let_go,      // a sign-in or sign-out came first: look at the session again
    };
    struct Outcome {
        End end = End::failure;
        std::string text;
    };

    // How often a waiter asks its stop check.
    static constexpr std::chrono::milliseconds kStopPoll{100};

    // The first outcome given is the one every waiter gets.
    void finish(Outcome outcome);

    // Waits for the outcome; nothing once `stop_when` holds first.
    std::optional<Outcome> wait(const http::StopCheck& stop_when);

    // A sign-out came while the run was under way: the run tells the
    // service when it ends, with the refresh token that is live then.
    void mark_signed_out();
    bool signed_out() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable ended_;
    std::optional<Outcome> outcome_;
    bool signed_out_ = false;
};

}  // namespace sondrel
