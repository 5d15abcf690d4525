// The program's end while the session still has work in the background: a
// token refresh under way, the service told of a sign-out. The end gives
// that work a deadline and returns once it has ended, whatever the service
// does and whether or not a caller still waits for the refresh: a refresh
// answered in time is kept, in the keychain and in the session, and one
// the service never answers keeps nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>
#include <string>

#include "session_test_support.hpp"
#include "sondrel_auth/account_commands.hpp"
#include "sondrel_auth/session.hpp"
#include "sondrel_auth/session_refresh.hpp"
#include "support/wait_until.hpp"

namespace sondrel::testing {
namespace {

using std::chrono::steady_clock;

constexpr const char* kRefreshPath = "/api/v1/auth/refresh";
constexpr const char* kLogoutPath = "/api/v1/auth/logout";

// Far beyond the deadline and the second it takes to give a request up,
// far below the client's 30 s limit, which a request not given up waits.
constexpr std::chrono::seconds kEndsWithin{10};

class ProgramEnd : public SessionFixture {
protected:
    // Starts the end in the background: it has begun when this returns.
    std::future<void> end_by(steady_clock::time_point deadline) {
        return std::async(std::launch::async, [this, deadline] { end_background_work(*auth, deadline); });
    }

    // Starts a refresh of the session's due token, by a caller that is
    // stopped as the refresh reaches the service and leaves it running by
    // itself, or by one that waits for it (a command still in flight
    // when the window closes). Returns once the refresh has reached the
    // service, with the waiting caller's call.
    std::optional<std::future<SessionCheck>> start_refresh(bool caller_waits) {
        const std::size_t before = backend.requests_to(kRefreshPath).size();
        const auto arrived = [this, before] { return backend.requests_to(kRefreshPath).size() > before; };
        std::optional<std::future<SessionCheck>> waiting;
        if (caller_waits) {
            waiting = std::async(std::launch::async, [this] { return ensure_session(*auth); });
        } else {
            EXPECT_EQ(ensure_session(*auth, arrived).state, SessionCheck::State::stopped);
        }
        EXPECT_TRUE(wait_until(arrived)) << "waited for the refresh to reach the service";
        return waiting;
    }
};

// The service rotates the refresh token as the request arrives and answers
// a second later; the end comes meanwhile, with the program's own time.
// When it returns, the keychain holds the new token for the next start,
// and the session too.
TEST_F(ProgramEnd, ARefreshAnsweredInTimeIsKept) {
    for (const bool caller_waits : {false, true}) {
        SCOPED_TRACE(caller_waits ? "a caller waits for the refresh" : "the refresh runs by itself");
        keychain->value = "refresh-1";
        sign_in(0);
        FakeAnswer rotated = token_answer("access-2", "refresh-2", kStartSeconds + 3600);
        rotated.delay_before_headers = std::chrono::seconds(1);
        backend.answer("POST", kRefreshPath, rotated);
        std::optional<std::future<SessionCheck>> waiting = start_refresh(caller_waits);
        std::future<void> ended = end_by(steady_clock::now() + kClosingGrace);
        ASSERT_TRUE(ready_within(ended, kEndsWithin)) << "the end waited past its deadline";
        EXPECT_EQ(keychain->stored(), "refresh-2");
        const std::optional<Session> kept = current_session();
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->refresh_token, "refresh-2");
        EXPECT_EQ(kept->access_token, "access-2");
        if (waiting) {
            EXPECT_EQ(waiting->get().text, "access-2");
        }
        auth = make_auth();
    }
}

// The service takes the request and never answers: the end returns soon
// after its deadline, with nothing of the refresh kept (the session and the
// stored token as they were), or with the sign-out as it was left. A caller
// that still waits for the refresh is told it failed.
TEST_F(ProgramEnd, WhatTheServiceNeverAnswersIsGivenUpAtTheDeadline) {
    backend.answer("POST", kRefreshPath, FakeAnswer::silence());
    backend.answer("POST", kLogoutPath, FakeAnswer::silence());
    struct Case {
        const char* what;
        bool sign_out;
        bool caller_waits;
    };
    const Case cases[] = {
        {"a refresh running by itself", false, false},
        {"a refresh a caller waits for", false, true},
        {"the service told of a sign-out", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        keychain->value = "refresh-1";
        std::optional<std::future<SessionCheck>> waiting;
        if (c.sign_out) {
            sign_in(3600);
            const std::size_t before = backend.requests_to(kLogoutPath).size();
            sondrel_logout(*auth);
            ASSERT_TRUE(wait_until([&] { return backend.requests_to(kLogoutPath).size() > before; }))
                << "waited for the sign-out to reach the service";
        } else {
            sign_in(0);
            waiting = start_refresh(c.caller_waits);
        }
        std::future<void> ended = end_by(steady_clock::now() + std::chrono::milliseconds(300));
        ASSERT_TRUE(ready_within(ended, kEndsWithin)) << "the end waited for the silent service";
        EXPECT_EQ(auth->background.running(), 0U) << "the end returned before the work had ended";
        const std::optional<Session> left = current_session();
        if (c.sign_out) {
            EXPECT_FALSE(left);
            EXPECT_FALSE(keychain->stored());
        } else {
            EXPECT_EQ(keychain->stored(), "refresh-1");
            ASSERT_TRUE(left);
            EXPECT_EQ(left->refresh_token, "refresh-1");
            EXPECT_EQ(left->access_token, "access-1");
        }
        if (waiting) {
            EXPECT_EQ(waiting->get().state, SessionCheck::State::failure);
        }
        auth = make_auth();
    }
}

// Past the deadline nothing reaches the service any more: a command still
// in flight that needs a token starts no request a service could rotate
// the token on, and the stored token stays the one the next start uses.
TEST_F(ProgramEnd, NoRefreshIsSentPastTheDeadline) {
    keychain->value = "refresh-1";
    sign_in(0);
    backend.answer("POST", kRefreshPath, token_answer("access-2", "refresh-2", kStartSeconds + 3600));
    end_background_work(*auth, steady_clock::now());
    EXPECT_EQ(ensure_session(*auth).state, SessionCheck::State::failure);
    auth->background.wait_idle();
    EXPECT_TRUE(backend.requests_to(kRefreshPath).empty());
    EXPECT_EQ(keychain->stored(), "refresh-1");
}

}  // namespace
}  // namespace sondrel::testing
