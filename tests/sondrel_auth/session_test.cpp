// The session against the fake backend, with the clock and the keychain in
// the test's hands.
#include "sondrel_auth/session.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <optional>
#include <thread>

#include "session_test_support.hpp"
#include "support/loopback.hpp"
#include "support/wait_until.hpp"

namespace sondrel::testing {
namespace {

constexpr const char* kRefresh = "/api/v1/auth/refresh";

// A stopped caller leaves within about a tenth of a second (the poll of
// the session lock and of the refresh wait); only a caller that waits out
// a poll of seconds crosses this.
constexpr std::chrono::seconds kStoppedCallerLeavesWithin{2};

TEST_F(SessionFixture, TokenWithMoreThanAMinuteLeftIsUsedAsItIs) {
    sign_in(61);
    const SessionCheck check = ensure_session(*auth);
    EXPECT_TRUE(check.has_token());
    EXPECT_EQ(check.text, "access-1");
    EXPECT_TRUE(backend.requests().empty());
}

TEST_F(SessionFixture, TokenWithAMinuteLeftIsRefreshed) {
    sign_in(60);
    backend.answer("POST", kRefresh, token_answer("access-2", "refresh-2", kStartSeconds + 3600));
    const SessionCheck check = ensure_session(*auth);
    ASSERT_TRUE(check.has_token()) << check.text;
    EXPECT_EQ(check.text, "access-2");
    const auto sent = backend.requests_to(kRefresh);
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_EQ(sent[0].body, R"({"refreshToken":"refresh-1"})");
    EXPECT_EQ(sent[0].header("Authorization"), nullptr);
    EXPECT_EQ(keychain->stored(), "refresh-2");
    {
        std::lock_guard lock(auth->session_mutex);
        EXPECT_EQ(auth->session->access_expires_at, kStartSeconds + 3600);
        EXPECT_EQ(auth->session->user, nlohmann::json::parse(R"({"id":1,"username":"ha"})"));
    }
    // The service rotated the refresh token: the next refresh, once the
    // new access token is due, sends the one it issued.
    now = kStartSeconds + 3600 - 60;
    backend.answer("POST", kRefresh, token_answer("access-3", "refresh-3", kStartSeconds + 7200));
    EXPECT_EQ(ensure_session(*auth).text, "access-3");
    ASSERT_EQ(backend.requests_to(kRefresh).size(), 2U);
    EXPECT_EQ(backend.requests_to(kRefresh)[1].body, R"({"refreshToken":"refresh-2"})");
}

TEST_F(SessionFixture, StoredTokenOfSpacesIsIgnored) {
    keychain->value = "  \t ";
    EXPECT_EQ(ensure_session(*auth).state, SessionCheck::State::signed_out);
    EXPECT_TRUE(backend.requests().empty());
}

TEST_F(SessionFixture, RestartReadsTheKeychainOnceAndRefreshesAtOnce) {
    keychain->value = " stored-refresh ";
    backend.answer("POST", kRefresh, token_answer("access-2", "refresh-2", kStartSeconds + 3600));
    EXPECT_EQ(ensure_session(*auth).text, "access-2");
    EXPECT_EQ(ensure_session(*auth).text, "access-2");
    EXPECT_EQ(keychain->reads, 1);
    // The token is sent as stored, not trimmed.
    EXPECT_EQ(backend.requests_to(kRefresh).at(0).body, R"({"refreshToken":" stored-refresh "})");

    // The next start: a new state reads the entry (now the new token) once.
    auth = make_auth();
    backend.answer("POST", kRefresh, token_answer("access-3", "refresh-3", kStartSeconds + 3600));
    EXPECT_EQ(ensure_session(*auth).text, "access-3");
    EXPECT_EQ(backend.requests_to(kRefresh).at(1).body, R"({"refreshToken":"refresh-2"})");
    EXPECT_EQ(keychain->reads, 2);
}

TEST_F(SessionFixture, RefusedRefreshSignsOut) {
    for (int status : {400, 401, 403}) {
        keychain->value = "refresh-1";
        sign_in(0);
        backend.answer("POST", kRefresh, FakeAnswer::json(status, R"({"errorCode":"invalid_token"})"));
        EXPECT_EQ(ensure_session(*auth).state, SessionCheck::State::signed_out) << status;
        EXPECT_FALSE(keychain->stored()) << status;
        std::lock_guard lock(auth->session_mutex);
        EXPECT_FALSE(auth->session) << status;
    }
}

// 408 and 429 mean "try later" like a server error: nothing is signed out.
TEST_F(SessionFixture, TryLaterAndServerErrorsKeepTheSession) {
    struct Case {
        int status;
        const char* body;
        const char* text;
    };
    const Case cases[] = {
        {408, "", "HTTP 408"},
        {429, R"({"message":"slow down"})", "slow down"},
        {429, R"({"errorCode":"rate_limited"})", "HTTP 429"},
        {500, R"({"message":"maintenance"})", "maintenance"},
        {502, "<html>bad gateway</html>", "HTTP 502"},
        {200, R"({"result":{"accessToken":"only"}})", "unexpected refresh answer"},
    };
    for (const Case& c : cases) {
        keychain->value = "refresh-1";
        sign_in(10);
        backend.answer("POST", kRefresh, FakeAnswer::json(c.status, c.body));
        const SessionCheck check = ensure_session(*auth);
        EXPECT_EQ(check.state, SessionCheck::State::failure) << c.status;
        EXPECT_EQ(check.text, c.text) << c.status;
        EXPECT_EQ(keychain->stored(), "refresh-1") << c.status;
        {
            std::lock_guard lock(auth->session_mutex);
            ASSERT_TRUE(auth->session) << c.status;
            EXPECT_EQ(auth->session->refresh_token, "refresh-1");
        }
        EXPECT_EQ(authed_request(*auth, "GET", "/api/v1/me", std::nullopt).state, AuthedReply::State::unreachable);
    }
    // The call after a failure tries the refresh again.
    backend.answer("POST", kRefresh, token_answer("access-2", "refresh-2", kStartSeconds + 3600));
    EXPECT_EQ(ensure_session(*auth).text, "access-2");
}

TEST_F(SessionFixture, UnreachableBackendKeepsTheSession) {
    sign_in(0);
    ::setenv("SONDREL_BACKEND_URL", ("http://127.0.0.1:" + std::to_string(free_port(SOCK_STREAM))).c_str(), 1);
    EXPECT_EQ(ensure_session(*auth).state, SessionCheck::State::failure);
    std::lock_guard lock(auth->session_mutex);
    EXPECT_TRUE(auth->session);
}

TEST_F(SessionFixture, RequestRefusedWith401IsRepeatedOnceAfterARefresh) {
    sign_in(3600);
    backend.answer("POST", kRefresh, token_answer("access-2", "refresh-2", kStartSeconds + 3600));
    backend.on("GET", "/api/v1/me", [](const RecordedRequest& request) {
        const bool fresh = *request.header("Authorization") == "Bearer access-2";
        return FakeAnswer::json(fresh ? 200 : 401, fresh ? R"({"result":{"ok":true}})" : "{}");
    });
    const AuthedReply reply = authed_request(*auth, "GET", "/api/v1/me", std::nullopt);
    ASSERT_EQ(reply.state, AuthedReply::State::reply);
    EXPECT_EQ(reply.reply.status, 200);
    EXPECT_EQ(reply.reply.body["result"]["ok"], true);
    EXPECT_EQ(backend.requests_to("/api/v1/me").size(), 2U);
    EXPECT_EQ(backend.requests_to(kRefresh).size(), 1U);
}

TEST_F(SessionFixture, SecondRefusalSignsOutButKeepsTheSession) {
    sign_in(3600);
    backend.answer("POST", kRefresh, token_answer("access-2", "refresh-2", kStartSeconds + 3600));
    backend.answer("POST", "/api/v1/zones", FakeAnswer::json(401, "{}"));
    const AuthedReply reply = authed_request(*auth, "POST", "/api/v1/zones", nlohmann::json{{"a", 1}});
    EXPECT_EQ(reply.state, AuthedReply::State::signed_out);
    EXPECT_EQ(backend.requests_to("/api/v1/zones").size(), 2U);
    std::lock_guard lock(auth->session_mutex);
    EXPECT_TRUE(auth->session);
}

TEST_F(SessionFixture, NoSessionMeansSignedOutAndNothingSent) {
    EXPECT_EQ(authed_request(*auth, "GET", "/api/v1/me", std::nullopt).state, AuthedReply::State::signed_out);
    EXPECT_TRUE(backend.requests().empty());
}

TEST_F(SessionFixture, TwoCommandsWithAnExpiredTokenShareOneRefresh) {
    sign_in(0);
    FakeAnswer slow = token_answer("access-2", "refresh-2", kStartSeconds + 3600);
    slow.delay_before_headers = std::chrono::milliseconds(300);
    backend.answer("POST", kRefresh, slow);
    backend.answer("GET", "/api/v1/me", FakeAnswer::json(200, "{}"));
    AuthedReply first;
    AuthedReply second;
    std::thread one([&] { first = authed_request(*auth, "GET", "/api/v1/me", std::nullopt); });
    std::thread two([&] { second = authed_request(*auth, "GET", "/api/v1/me", std::nullopt); });
    one.join();
    two.join();
    EXPECT_EQ(first.state, AuthedReply::State::reply);
    EXPECT_EQ(second.state, AuthedReply::State::reply);
    EXPECT_EQ(backend.requests_to(kRefresh).size(), 1U);
    for (const RecordedRequest& request : backend.requests_to("/api/v1/me")) {
        EXPECT_EQ(*request.header("Authorization"), "Bearer access-2");
    }
}

// While another caller's refresh holds the session (here the test holds
// it), a stopped caller gives the wait up at once, where one without a stop
// check waits for as long as the session is held: ensure_session and
// force_refresh end stopped, nothing is sent, and the forced refresh has
// not marked the token expired.
TEST_F(SessionFixture, AStoppedCallerGivesUpWaitingForTheSession) {
    sign_in(3600);
    backend.answer("POST", kRefresh, token_answer("access-2", "refresh-2", kStartSeconds + 3600));
    std::atomic<bool> stop{false};
    const http::StopCheck stopped = [&stop] { return stop.load(); };
    std::unique_lock holder(auth->session_mutex);
    auto checked = std::async(std::launch::async, [&] { return ensure_session(*auth, stopped); });
    auto forced = std::async(std::launch::async, [&] { return force_refresh(*auth, "access-1", stopped); });
    EXPECT_EQ(checked.wait_for(std::chrono::milliseconds(150)), std::future_status::timeout)
        << "a caller not yet stopped waits for the session";
    stop = true;
    const auto stopped_at = std::chrono::steady_clock::now();
    const bool gave_up = ready_within(checked) && ready_within(forced);
    const auto waited = std::chrono::steady_clock::now() - stopped_at;
    holder.unlock();
    ASSERT_TRUE(gave_up) << "the stopped callers waited for the session";
    EXPECT_LT(waited, kStoppedCallerLeavesWithin) << "the stopped callers were slow to leave";
    EXPECT_EQ(checked.get().state, SessionCheck::State::stopped);
    EXPECT_EQ(forced.get().state, SessionCheck::State::stopped);
    EXPECT_EQ(ensure_session(*auth).text, "access-1");
    auth->background.wait_idle();
    EXPECT_TRUE(backend.requests().empty());
}

// A caller whose stop check holds when it gets the session starts no
// refresh, forced or due, and leaves the token's expiry as it was (a token
// marked expired would make the next caller refresh); what costs nothing is
// still told: a token that is valid, or that nobody is signed in. A refresh
// runs in the background, so what was sent is looked at once that has
// ended.
TEST_F(SessionFixture, AStoppedCallerStartsNoRefresh) {
    backend.answer("POST", kRefresh, token_answer("access-2", "refresh-2", kStartSeconds + 3600));
    const http::StopCheck stopped = [] { return true; };
    struct Case {
        const char* what;
        std::optional<std::int64_t> left;  // none: signed out
        bool forced;
        SessionCheck::State state;
    };
    const Case cases[] = {
        {"a token with a minute left", 60, false, SessionCheck::State::stopped},
        {"a token restored at start (expiry 0)", -kStartSeconds, false, SessionCheck::State::stopped},
        {"a forced refresh", 3600, true, SessionCheck::State::stopped},
        {"a valid token", 3600, false, SessionCheck::State::token},
        {"nobody signed in", std::nullopt, false, SessionCheck::State::signed_out},
    };
    for (const Case& c : cases) {
        if (c.left) {
            sign_in(*c.left);
        } else {
            std::lock_guard lock(auth->session_mutex);
            auth->session.reset();
        }
        const SessionCheck check =
            c.forced ? force_refresh(*auth, "access-1", stopped) : ensure_session(*auth, stopped);
        EXPECT_EQ(check.state, c.state) << c.what;
        auth->background.wait_idle();
        EXPECT_TRUE(backend.requests().empty()) << c.what;
        std::lock_guard lock(auth->session_mutex);
        EXPECT_EQ(auth->session.has_value(), c.left.has_value()) << c.what;
        if (c.left && auth->session) {
            EXPECT_EQ(auth->session->access_expires_at, now + *c.left) << c.what;
        }
    }
}

// A stop that comes while the caller's own refresh is under way lets the
// caller go at once, whether the service is slow to answer or never does;
// the refresh runs on by itself, and when it ends the session and the
// keychain hold the tokens it brought, so no refresh token is lost.
TEST_F(SessionFixture, AStoppedCallerLeavesItsOwnRefreshWhichIsKept) {
    sign_in(0);
    std::atomic<bool> stop{false};
    // The service holds the refresh until the test has seen the caller go.
    HeldRefresh refresh(backend, token_answer("access-2", "refresh-2", kStartSeconds + 3600), [&stop] { stop = true; });
    auto checked = std::async(std::launch::async, [&] { return ensure_session(*auth, [&stop] { return stop.load(); }); });
    // Stop is pressed as the refresh reaches the service, which holds it.
    ASSERT_TRUE(refresh.arrived()) << "waited for the refresh";
    const bool left = ready_within(checked, kStoppedCallerLeavesWithin);
    refresh.let_go();
    ASSERT_TRUE(left) << "the stopped caller waited for its refresh";
    EXPECT_EQ(checked.get().state, SessionCheck::State::stopped);
    auth->background.wait_idle();
    EXPECT_EQ(keychain->stored(), "refresh-2");
    EXPECT_EQ(ensure_session(*auth).text, "access-2");
    EXPECT_EQ(backend.requests_to(kRefresh).size(), 1U);
}

// A request stopped while its first session check waits for another
// caller's refresh gives the wait up and sends nothing; the other caller
// gets the new token from that one refresh.
TEST_F(SessionFixture, ARequestStoppedWhileAnotherCallerRefreshesSendsNothing) {
    sign_in(0);
    HeldRefresh refresh(backend, token_answer("access-2", "refresh-2", kStartSeconds + 3600));
    backend.answer("GET", "/api/v1/me", FakeAnswer::json(200, "{}"));
    auto first = std::async(std::launch::async, [&] { return ensure_session(*auth); });
    ASSERT_TRUE(refresh.arrived()) << "waited for the first caller's refresh";
    std::atomic<bool> stop{false};
    auto stopped_request = std::async(std::launch::async, [&] {
        return authed_request(*auth, "GET", "/api/v1/me", std::nullopt, std::nullopt, [&stop] { return stop.load(); });
    });
    EXPECT_EQ(stopped_request.wait_for(std::chrono::milliseconds(150)), std::future_status::timeout)
        << "a request not yet stopped waits for the refresh";
    stop = true;
    const bool left = ready_within(stopped_request, kStoppedCallerLeavesWithin);
    refresh.let_go();
    ASSERT_TRUE(left) << "the stopped request waited for the other caller's refresh";
    EXPECT_EQ(stopped_request.get().state, AuthedReply::State::stopped);
    EXPECT_EQ(first.get().text, "access-2");
    EXPECT_TRUE(backend.requests_to("/api/v1/me").empty());
    EXPECT_EQ(backend.requests_to(kRefresh).size(), 1U);
}

// A fake with a thread for every request a test runs at once: the
// library's own pool is smaller, and an idle connection holds a thread.
class ManyRequestsSession : public SessionFixture {
protected:
    ManyRequestsSession() : SessionFixture(many_workers()) {}

    static FakeBackendOptions many_workers() {
        FakeBackendOptions options;
        options.workers = 32;
        return options;
    }
};

// Requests refused 401 together on one token share one refresh: each 401
// renews only the token that was refused, and a request whose token
// another has renewed meanwhile goes again with the new one.
TEST_F(ManyRequestsSession, RequestsRefusedTogetherShareOneRefresh) {
    constexpr int kRequests = 9;
    sign_in(3600);
    backend.answer("POST", kRefresh, token_answer("access-2", "refresh-2", kStartSeconds + 3600));
    // Every request on the old token is refused once all nine have come;
    // the last four only after the refresh has brought the new token, as a
    // slow link delivers them.
    std::atomic<int> arrived{0};
    backend.on("GET", "/api/v1/me", [this, &arrived](const RecordedRequest& request) {
        const std::string* token = request.header("Authorization");
        if (token != nullptr && *token == "Bearer access-2") return FakeAnswer::json(200, "{}");
        const int n = ++arrived;
        EXPECT_TRUE(wait_until([&arrived] { return arrived.load() == kRequests; })) << "waited for the nine requests";
        if (n > 5) {
            EXPECT_TRUE(wait_until([this] {
                std::lock_guard lock(auth->session_mutex);
                return auth->session && auth->session->access_token == "access-2";
            })) << "waited for the refresh";
        }
        return FakeAnswer::json(401, "");
    });
    std::vector<std::future<AuthedReply>> replies;
    for (int i = 0; i < kRequests; ++i) {
        replies.push_back(std::async(std::launch::async, [this] {
            return authed_request(*auth, "GET", "/api/v1/me", std::nullopt);
        }));
    }
    for (auto& reply : replies) {
        const AuthedReply answer = reply.get();
        EXPECT_EQ(answer.state, AuthedReply::State::reply);
        EXPECT_EQ(answer.reply.status, 200);
    }
    EXPECT_EQ(arrived.load(), kRequests);
    EXPECT_EQ(backend.requests_to(kRefresh).size(), 1U);
}

// A forced refresh renews the token that was refused, and only that one.
TEST_F(SessionFixture, AForcedRefreshRenewsOnlyTheRefusedToken) {
    backend.answer("POST", kRefresh, token_answer("access-2", "refresh-2", kStartSeconds + 3600));
    struct Case {
        const char* what;
        const char* refused;
        const char* token;
        std::size_t refreshes;
    };
    const Case cases[] = {
        {"the session's own token", "access-1", "access-2", 1},
        {"a token renewed since", "access-0", "access-1", 0},
    };
    for (const Case& c : cases) {
        sign_in(3600);
        const std::size_t before = backend.requests_to(kRefresh).size();
        EXPECT_EQ(force_refresh(*auth, c.refused).text, c.token) << c.what;
        EXPECT_EQ(backend.requests_to(kRefresh).size() - before, c.refreshes) << c.what;
    }
}

// A request whose 401 arrives after its stop check came to hold ends
// stopped and leaves the session as it was: no refresh now, and no token
// marked expired, which would make the next caller refresh.
TEST_F(SessionFixture, A401AfterTheStopStartsNoRefresh) {
    sign_in(3600);
    backend.answer("POST", kRefresh, token_answer("access-2", "refresh-2", kStartSeconds + 3600));
    std::atomic<bool> stop{false};
    // Without a body: the answer is whole with its head, so the stop cannot
    // cut it before the 401 is read.
    backend.on("GET", "/api/v1/me", [&stop](const RecordedRequest&) {
        stop = true;
        return FakeAnswer::json(401, "");
    });
    const AuthedReply reply =
        authed_request(*auth, "GET", "/api/v1/me", std::nullopt, std::nullopt, [&stop] { return stop.load(); });
    EXPECT_EQ(reply.state, AuthedReply::State::stopped);
    EXPECT_EQ(backend.requests_to("/api/v1/me").size(), 1U);
    EXPECT_EQ(ensure_session(*auth).text, "access-1");
    EXPECT_TRUE(backend.requests_to(kRefresh).empty());
}

// Another account signs in while the old one's refresh is on its way: the
// refresh, let go, keeps nothing when its answer comes, so the session and
// the keychain keep the new account's tokens. Its caller finds the new
// session at once.
TEST_F(SessionFixture, SignInDuringARefreshKeepsItsOwnStoredToken) {
    sign_in(0);
    HeldRefresh refresh(backend, token_answer("access-old", "refresh-old", kStartSeconds + 3600, R"({"id":1})"));
    auto refreshing = std::async(std::launch::async, [&] { return ensure_session(*auth); });
    ASSERT_TRUE(refresh.arrived()) << "waited for the refresh to reach the backend";
    TokenAnswer sign_in_answer{"access-new", "refresh-new", kStartSeconds + 3600, nlohmann::json{{"id", 2}}};
    (void)store_session(*auth, sign_in_answer, nullptr, UiLanguage::english);
    const bool found = ready_within(refreshing);
    refresh.let_go();
    ASSERT_TRUE(found) << "the caller waited for the refresh the sign-in let go";
    EXPECT_EQ(refreshing.get().text, "access-new");
    auth->background.wait_idle();
    EXPECT_EQ(keychain->stored(), "refresh-new");
    std::lock_guard lock(auth->session_mutex);
    EXPECT_EQ(auth->session->refresh_token, "refresh-new");
    EXPECT_EQ(auth->session->access_token, "access-new");
    EXPECT_EQ(auth->session->user, nlohmann::json({{"id", 2}}));
}

TEST_F(SessionFixture, SessionInfoShowsTheSixUserKeys) {
    sign_in(3600, R"({"id":3,"username":"ha","email":"h@x","fullname":"H","language":"vi","extra":1,
                     "mustChangePassword":"yes"})");
    const SessionInfo info = session_info(*auth, UiLanguage::english);
    EXPECT_TRUE(info.signed_in);
    EXPECT_EQ(info.backend_url, backend.base_url());
    EXPECT_EQ(info.user, nlohmann::json::parse(
                             R"({"id":3,"username":"ha","email":"h@x","fullname":"H","role":null,"language":"vi"})"));
    EXPECT_FALSE(info.must_change_password);
    EXPECT_FALSE(info.message);
    EXPECT_EQ(session_json(info).dump(),
              R"({"signedIn":true,"backendUrl":")" + backend.base_url() +
                  R"(","user":{"email":"h@x","fullname":"H","id":3,"language":"vi","role":null,"username":"ha"},)"
                  R"("mustChangePassword":false,"message":null,"signedOutDevices":[]})");
}

TEST_F(SessionFixture, SessionInfoOfAUserThatIsNotAnObject) {
    sign_in(3600, R"("someone")");
    const SessionInfo info = session_info(*auth, UiLanguage::vietnamese);
    EXPECT_TRUE(info.signed_in);
    EXPECT_TRUE(info.user.is_null());
}

TEST_F(SessionFixture, SessionInfoSignedOut) {
    const SessionInfo info = session_info(*auth, UiLanguage::thai);
    EXPECT_FALSE(info.signed_in);
    EXPECT_EQ(info.message, "เข้าสู่ระบบบัญชี Sondrel เพื่อใช้ผู้ช่วย AI");
    EXPECT_EQ(session_json(info)["user"], nullptr);
}

TEST_F(SessionFixture, UnreachableMessageWinsOverThePasswordMessage) {
    sign_in(0, R"({"id":1,"mustChangePassword":true})");
    backend.answer("POST", kRefresh, FakeAnswer::json(503, ""));
    SessionInfo info = session_info(*auth, UiLanguage::english);
    EXPECT_TRUE(info.must_change_password);
    EXPECT_EQ(info.message, "Cannot reach the Sondrel server. Check the network and try again.");
    // Chinese has no row for the short text: it stays English.
    info = session_info(*auth, UiLanguage::simplified_chinese);
    EXPECT_EQ(info.message, "Cannot reach the Sondrel server. Check the network and try again.");

    backend.answer("POST", kRefresh,
                   token_answer("access-2", "refresh-2", kStartSeconds + 3600, R"({"mustChangePassword":true})"));
    info = session_info(*auth, UiLanguage::vietnamese);
    EXPECT_EQ(info.message, "Quản trị viên đã đặt mật khẩu cho tài khoản này. Hãy đổi mật khẩu để tiếp tục.");
}

TEST_F(SessionFixture, StoreSessionAdoptsTheSignInAndListsSignedOutDevices) {
    keychain->value = "from-an-earlier-run";
    const auto body = nlohmann::json::parse(R"({"result":{"signed_out_devices":
        ["  Tàu Hải Âu  ", {"deviceName":"Máy \u0007lái"}, {"id":4}, 17, {"name":"   "}],
        "signedOutDevices":["not this one"]}})");
    TokenAnswer answer{"access-new", "refresh-new", kStartSeconds + 3600, nlohmann::json{{"id", 9}}};
    const SessionInfo info = store_session(*auth, answer, body, UiLanguage::english);
    EXPECT_TRUE(info.signed_in);
    EXPECT_EQ(info.signed_out_devices,
              (std::vector<std::string>{"Tàu Hải Âu", "Máy lái", "Unnamed device", "Unnamed device"}));
    EXPECT_EQ(keychain->stored(), "refresh-new");
    // Signed in here: the keychain is not read afterwards.
    EXPECT_EQ(keychain->reads, 0);
    EXPECT_EQ(ensure_session(*auth).text, "access-new");
    EXPECT_EQ(keychain->reads, 0);
}

// A keychain that is there but refuses to keep the token.
class RefusingKeychain final : public secrets::SecretStore {
public:
    Result<std::optional<std::string>> read() override { return std::optional<std::string>(); }
    Status write(std::string_view) override { return Error{"the collection is locked"}; }
    Status remove() override { return {}; }
};

TEST_F(SessionFixture, ASignInTheKeychainRefusesIsKeptForTheRunWithItsOwnLine) {
    auth->keychain = std::make_shared<RefusingKeychain>();
    TokenAnswer answer{"access-new", "refresh-not-kept", kStartSeconds + 3600, nlohmann::json{{"id", 9}}};
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(store_session(*auth, answer, nullptr, UiLanguage::english).signed_in);
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors, "sondrel: could not save the sign-in to the keychain: the collection is locked\n");
    EXPECT_EQ(ensure_session(*auth).text, "access-new");
}

TEST(SignedOutDevices, PointersInOrderSkippingThoseThatAreNotArrays) {
    AuthState auth;
    auth.keychain = std::make_shared<CountingKeychain>();
    ::setenv("SONDREL_BACKEND_URL", "http://127.0.0.1:1", 1);
    TokenAnswer answer{"a", "r", std::numeric_limits<std::int32_t>::max(), nullptr};
    const auto body = nlohmann::json::parse(R"({"result":{"signed_out_devices":"x"},"signedOutDevices":["b"],
                                                "signed_out_devices":{"a":1}})");
    EXPECT_EQ(store_session(auth, answer, body, UiLanguage::thai).signed_out_devices,
              std::vector<std::string>{"b"});
    const auto unnamed = nlohmann::json::parse(R"({"signedOutDevices":[{"id":1}]})");
    EXPECT_EQ(store_session(auth, answer, unnamed, UiLanguage::traditional_chinese).signed_out_devices,
              std::vector<std::string>{"未命名裝置"});
    ::unsetenv("SONDREL_BACKEND_URL");
}

TEST(CleanDeviceText, ControlsWhiteSpaceAndLength) {
    EXPECT_EQ(clean_device_text("  Tàu\x01 Hải\x7f Âu\xc2\x85 \n"), "Tàu Hải Âu");
    EXPECT_EQ(clean_device_text("\xc2\x9f\t \xe3\x80\x80"), std::nullopt);
    EXPECT_EQ(clean_device_text(""), std::nullopt);
    const std::string long_name = std::string(99, 'a') + " b";
    EXPECT_EQ(clean_device_text(long_name), std::string(99, 'a'));
    EXPECT_EQ(clean_device_text(std::string(150, 'x')), std::string(100, 'x'));
}

}  // namespace
}  // namespace sondrel::testing
