// When the session's end is told to the page: once when the service refuses
// the refresh token, however many callers waited for that refresh, and once
// for a request refused with 401 again after a refresh; never for what the
// user asked for (a sign-out, a sign-in during a refresh), for a failure
// that keeps the session, or for a session a sign-in has replaced. Each
// case looks once the work left running in the background has ended.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "session_test_support.hpp"
#include "sondrel_auth/account_commands.hpp"
#include "sondrel_auth/session.hpp"
#include "support/wait_until.hpp"

namespace sondrel::testing {
namespace {

constexpr const char* kRefreshRoute = "/api/v1/auth/refresh";
constexpr const char* kMeRoute = "/api/v1/me";

const TokenAnswer kNewSignIn{"access-new", "refresh-new", kStartSeconds + 3600, nlohmann::json{{"id", 2}}};

class SessionEnd : public SessionFixture {
protected:
    // A fresh state whose ends are counted.
    void start_counting() {
        auth = make_auth();
        told = 0;
        auth->session_ended.set([this] { ++told; });
    }

    bool session_kept() { return current_session().has_value(); }

    std::atomic<int> told{0};
};

TEST_F(SessionEnd, ToldOnlyWhenTheServiceEndsTheSession) {
    enum class Act { check, request, sign_out };
    struct Case {
        const char* what;
        std::int64_t left;  // seconds of the access token's life
        FakeAnswer refresh;
        std::function<FakeAnswer(const RecordedRequest&)> request;  // the answers to the request
        Act act;
        int told;
        bool kept;
    };
    const FakeAnswer refused = FakeAnswer::json(401, R"({"errorCode":"invalid_token"})");
    const FakeAnswer fresh = token_answer("access-2", "refresh-2", kStartSeconds + 3600);
    const auto always_401 = [](const RecordedRequest&) { return FakeAnswer::json(401, "{}"); };
    const auto mended = [](const RecordedRequest& sent) {
        return FakeAnswer::json(*sent.header("Authorization") == "Bearer access-2" ? 200 : 401, "{}");
    };
    // The second 401 comes after a sign-in: the token refused is not the
    // session's any more.
    const auto signed_in_anew = [this](const RecordedRequest& sent) {
        if (*sent.header("Authorization") == "Bearer access-2") {
            (void)store_session(*auth, kNewSignIn, nullptr, UiLanguage::english);
        }
        return FakeAnswer::json(401, "{}");
    };
    const Case cases[] = {
        {"a refresh the service refuses", 0, refused, always_401, Act::check, 1, false},
        {"a refresh refused after a 401", 3600, refused, always_401, Act::request, 1, false},
        {"a 401 that the refresh cannot mend", 3600, fresh, always_401, Act::request, 1, true},
        {"a 401 that the refresh mends", 3600, fresh, mended, Act::request, 0, true},
        {"a refresh to try later", 0, FakeAnswer::json(429, "{}"), always_401, Act::check, 0, true},
        {"a refresh the server fails", 0, FakeAnswer::json(502, ""), always_401, Act::check, 0, true},
        {"the user's sign-out", 3600, refused, always_401, Act::sign_out, 0, false},
        {"a 401 after a sign-in replaced the session", 3600, fresh, signed_in_anew, Act::request, 0, true},
    };
    backend.answer("POST", "/api/v1/auth/logout", FakeAnswer::json(200, "{}"));
    for (const Case& c : cases) {
        start_counting();
        sign_in(c.left);
        backend.answer("POST", kRefreshRoute, c.refresh);
        backend.on("GET", kMeRoute, c.request);
        switch (c.act) {
            case Act::check: (void)ensure_session(*auth); break;
            case Act::request: (void)authed_request(*auth, "GET", kMeRoute, std::nullopt); break;
            case Act::sign_out: sondrel_logout(*auth); break;
        }
        auth->background.wait_idle();
        EXPECT_EQ(told.load(), c.told) << c.what;
        EXPECT_EQ(session_kept(), c.kept) << c.what;
    }
}

// Every caller of the refresh the service refuses is signed out; the end is
// told once, and before the caller that began the refresh hears of it.
TEST_F(SessionEnd, ARefusedRefreshIsToldOnceBeforeItsCallersHearOfIt) {
    start_counting();
    sign_in(0);
    HeldRefresh refresh(backend, FakeAnswer::json(401, R"({"errorCode":"invalid_token"})"));
    auto first = std::async(std::launch::async, [&] {
        const SessionCheck::State state = ensure_session(*auth).state;
        return std::pair(state, told.load());
    });
    ASSERT_TRUE(refresh.arrived()) << "waited for the refresh";
    std::vector<std::future<SessionCheck::State>> others;
    for (int i = 0; i < 2; ++i) {
        others.push_back(std::async(std::launch::async, [&] { return ensure_session(*auth).state; }));
    }
    refresh.let_go();
    const auto [state, told_by_then] = first.get();
    EXPECT_EQ(state, SessionCheck::State::signed_out);
    EXPECT_EQ(told_by_then, 1) << "the caller heard of the end before the page";
    for (auto& other : others) EXPECT_EQ(other.get(), SessionCheck::State::signed_out);
    auth->background.wait_idle();
    EXPECT_EQ(told.load(), 1);
    EXPECT_EQ(backend.requests_to(kRefreshRoute).size(), 1U);
}

// A sign-out or a sign-in during the refresh lets it go: what the service
// then answers, a refusal too, ends nothing of the session that replaced
// it, and is not told.
TEST_F(SessionEnd, ARefreshLetGoIsNotTold) {
    backend.answer("POST", "/api/v1/auth/logout", FakeAnswer::json(200, "{}"));
    struct Case {
        const char* what;
        bool signs_in;  // else the user signs out
        bool kept;
    };
    const Case cases[] = {
        {"a sign-out", false, false},
        {"a sign-in", true, true},
    };
    for (const Case& c : cases) {
        start_counting();
        sign_in(0);
        HeldRefresh refresh(backend, FakeAnswer::json(401, R"({"errorCode":"invalid_token"})"));
        auto checked = std::async(std::launch::async, [&] { return ensure_session(*auth); });
        ASSERT_TRUE(refresh.arrived()) << c.what;
        if (c.signs_in) {
            (void)store_session(*auth, kNewSignIn, nullptr, UiLanguage::english);
        } else {
            sondrel_logout(*auth);
        }
        refresh.let_go();
        (void)checked.get();
        auth->background.wait_idle();
        EXPECT_EQ(told.load(), 0) << c.what;
        EXPECT_EQ(session_kept(), c.kept) << c.what;
    }
}

// A sign-in that puts its session in place between the refused refresh and
// the telling of it (the test stands in for it, holding the notice as a
// sign-in does): the end is not told, it was not this session's.
TEST_F(SessionEnd, ARefusalIsNotToldOnceASignInHasReplacedTheSession) {
    start_counting();
    sign_in(0);
    backend.answer("POST", kRefreshRoute, FakeAnswer::json(401, R"({"errorCode":"invalid_token"})"));
    std::unique_lock signing_in = auth->session_ended.hold();
    auto checked = std::async(std::launch::async, [&] { return ensure_session(*auth).state; });
    ASSERT_TRUE(wait_until([&] { return !session_kept(); })) << "waited for the refresh to be refused";
    {
        std::lock_guard lock(auth->session_mutex);
        auth->session = Session{"access-new", "refresh-new", nlohmann::json{{"id", 2}}, kStartSeconds + 3600};
    }
    signing_in.unlock();
    EXPECT_EQ(checked.get(), SessionCheck::State::signed_out);
    auth->background.wait_idle();
    EXPECT_EQ(told.load(), 0);
}

// A sign-in that comes while an older session's end is being told answers
// after it: the page, which hears answers and events in the order they
// were sent, ends showing the new sign-in. The end being told gives the
// sign-in a moment to overtake it, which it must not.
TEST_F(SessionEnd, ASignInWhileAnEndIsToldAnswersAfterIt) {
    start_counting();
    sign_in(0);
    backend.answer("POST", kRefreshRoute, FakeAnswer::json(401, R"({"errorCode":"invalid_token"})"));
    std::mutex order_mutex;
    std::vector<std::string> order;
    const auto sent = [&](const char* what) {
        std::lock_guard lock(order_mutex);
        order.emplace_back(what);
    };
    std::atomic<bool> signed_in{false};
    std::thread signing;
    auth->session_ended.set([&] {
        signing = std::thread([&] {
            (void)store_session(*auth, kNewSignIn, nullptr, UiLanguage::english);
            sent("signed in");
            signed_in = true;
        });
        (void)wait_until([&] { return signed_in.load(); }, std::chrono::milliseconds(200));
        sent("ended");
    });
    EXPECT_EQ(ensure_session(*auth).state, SessionCheck::State::signed_out);
    auth->background.wait_idle();
    ASSERT_TRUE(signing.joinable()) << "the end was not told";
    signing.join();
    EXPECT_EQ(order, (std::vector<std::string>{"ended", "signed in"}));
    EXPECT_EQ(ensure_session(*auth).text, "access-new");
}

}  // namespace
}  // namespace sondrel::testing
