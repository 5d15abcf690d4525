// One gateway request of a turn over real HTTP against the fake backend:
// what is sent (headers, body, token), the streamed answer cut anywhere by
// the network, the one re-send after a 401, error answers, a body that
// breaks off, a silent gateway that is cancelled, and no request at all
// when nobody is signed in.
#include "assistant/gateway/gateway_request.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assistant/gateway_events.hpp"
#include "assistant/recording_app.hpp"
#include "sondrel_auth/session.hpp"
#include "sondrel_auth/session_test_support.hpp"
#include "support/loopback.hpp"
#include "support/wait_until.hpp"

namespace sondrel::testing {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

constexpr const char* kRefresh = "/api/v1/auth/refresh";

class GatewayRequestTest : public SessionFixture {
protected:

    GatewayResult exchange(UiLanguage language = UiLanguage::english) {
        const TurnEvents events{&app, "req-1"};
        const GatewayTarget target{client, backend.base_url() + kResponses, "conv-1", "turn-1"};
        return exchange_with_gateway(*auth, target, body, StreamTurn{parts, events, cancel, language});
    }

    std::shared_ptr<http::Client> client = gateway_test_client();
    RecordingApp app;
    MessageParts parts;
    CancelFlag cancel = new_cancel_flag();
    json body = {{"input", json::array({{{"type", "message"}}})}, {"model", "assistant"}, {"stream", true}};
};

TEST_F(GatewayRequestTest, SendsTheTurnsRequestAndReadsTheStream) {
    sign_in(3600);
    // Pieces cut inside a two-byte character, inside "data:", between the
    // two line breaks of a CRLF pair, with pauses between them.
    const std::string stream = delta("cá ") + "data: " + json{{"type", "response.output_text.delta"}, {"delta", "ngừ"}}.dump() +
                               "\r\n\r\n" + kCompleted;
    const std::size_t in_char = stream.find("á") + 1;
    const std::size_t in_data = stream.find("data:", 10) + 3;
    const std::size_t in_crlf = stream.find("\r\n\r\n") + 2;
    FakeAnswer answer = FakeAnswer::events({stream.substr(0, in_char), stream.substr(in_char, in_data - in_char),
                                            stream.substr(in_data, in_crlf - in_data), stream.substr(in_crlf)},
                                           20ms);
    answer.headers = {{"x-fish-charged", "0.25"}, {"x-fish-balance", "10"}};
    backend.answer("POST", kResponses, answer);

    const GatewayResult result = exchange();
    ASSERT_FALSE(result.failure) << result.failure->text;
    EXPECT_EQ(result.stop_reason, "completed");
    EXPECT_EQ(result.model, "m");
    EXPECT_EQ(result.fish_charged, 0.25);
    EXPECT_EQ(result.fish_balance, 10.0);
    EXPECT_EQ(json(parts.parts), json::parse(R"([{"text":"cá ngừ","type":"text"}])"));
    EXPECT_EQ(app.events_of("text_delta").size(), 2u);

    const auto sent = backend.requests_to(kResponses);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(*sent[0].header("Authorization"), "Bearer access-1");
    EXPECT_EQ(*sent[0].header("Accept"), "text/event-stream");
    EXPECT_EQ(*sent[0].header("x-conversation-id"), "conv-1");
    EXPECT_EQ(*sent[0].header("x-turn-id"), "turn-1");
    EXPECT_EQ(*sent[0].header("Content-Type"), "application/json");
    EXPECT_EQ(sent[0].body, body.dump());
}

TEST_F(GatewayRequestTest, OneResendAfterA401WithTheSameBodyAndANewToken) {
    sign_in(3600);
    backend.answer("POST", kRefresh, token_answer("access-2", "refresh-2", kStartSeconds + 7200));
    backend.answer_in_turn("POST", kResponses,
                           {FakeAnswer::json(401, R"({"errorCode":"token_expired"})"),
                            FakeAnswer::events({delta("ok"), kCompleted})});
    const GatewayResult result = exchange();
    ASSERT_FALSE(result.failure) << result.failure->text;
    const auto sent = backend.requests_to(kResponses);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(*sent[0].header("Authorization"), "Bearer access-1");
    EXPECT_EQ(*sent[1].header("Authorization"), "Bearer access-2");
    EXPECT_EQ(sent[0].body, sent[1].body);
    EXPECT_EQ(backend.requests_to(kRefresh).size(), 1u);
}

TEST_F(GatewayRequestTest, A401AfterTheResendIsAnErrorAnswer) {
    sign_in(3600);
    backend.answer("POST", kRefresh, token_answer("access-2", "refresh-2", kStartSeconds + 7200));
    backend.answer("POST", kResponses, FakeAnswer::json(401, "{}"));
    const GatewayResult result = exchange();
    ASSERT_TRUE(result.failure);
    EXPECT_EQ(result.failure->text,
              "Your session has expired or you are not signed in. Sign in again to use the AI Assistant.");
    EXPECT_EQ(backend.requests_to(kResponses).size(), 2u);
}

TEST_F(GatewayRequestTest, ARefusedRefreshAfterA401SignsOut) {
    sign_in(3600);
    backend.answer("POST", kRefresh, FakeAnswer::json(401, R"({"errorCode":"invalid_token"})"));
    backend.answer("POST", kResponses, FakeAnswer::json(401, "{}"));
    const GatewayResult result = exchange(UiLanguage::vietnamese);
    ASSERT_TRUE(result.failure);
    EXPECT_EQ(result.failure->text, "Đăng nhập tài khoản Sondrel để dùng Trợ lý AI.");
}

// The service ending the session during a turn is told once: a 401 to the
// request sent again with a fresh token, or a refresh it refuses after the
// first 401. A 401 that the refresh mends is not, nor a second 401 once a
// sign-in has replaced the session whose token it refused.
TEST_F(GatewayRequestTest, TheServiceEndingTheSessionIsToldOnce) {
    struct Case {
        const char* what;
        FakeAnswer refresh;
        bool mended;     // the fresh token is taken
        bool sign_in;    // a sign-in comes before the fresh token is refused
        int told;
    };
    const FakeAnswer fresh = token_answer("access-2", "refresh-2", kStartSeconds + 7200);
    const Case cases[] = {
        {"a 401 that the refresh cannot mend", fresh, false, false, 1},
        {"a refresh the service refuses", FakeAnswer::json(401, R"({"errorCode":"invalid_token"})"), false, false, 1},
        {"a 401 that the refresh mends", fresh, true, false, 0},
        {"a 401 after a sign-in", fresh, false, true, 0},
    };
    for (const Case& c : cases) {
        auth = make_auth();
        std::atomic<int> told{0};
        auth->session_ended.set([&told] { ++told; });
        sign_in(3600);
        backend.answer("POST", kRefresh, c.refresh);
        backend.on("POST", kResponses, [this, &c](const RecordedRequest& sent) {
            if (*sent.header("Authorization") != "Bearer access-2") return FakeAnswer::json(401, "{}");
            if (c.mended) return FakeAnswer::events({delta("ok"), kCompleted});
            if (c.sign_in) {
                const TokenAnswer again{"access-3", "refresh-3", kStartSeconds + 7200, json{{"id", 1}}};
                (void)store_session(*auth, again, nullptr, UiLanguage::english);
            }
            return FakeAnswer::json(401, "{}");
        });
        parts = MessageParts{};
        const GatewayResult result = exchange();
        EXPECT_EQ(result.failure.has_value(), !c.mended) << c.what;
        auth->background.wait_idle();
        EXPECT_EQ(told.load(), c.told) << c.what;
    }
}

// A cancel around a 401: one that came before the 401 reached the turn
// starts no refresh and leaves the session as it was (the next caller uses
// the token without a refresh); one that came while the token was
// refreshed ends the request at once, while the service still holds the
// refresh, which then runs to its end by itself (its token is kept).
// Either way the request ends cancelled, and the question was posted once.
TEST_F(GatewayRequestTest, ACancelAroundA401PostsTheQuestionOnce) {
    sign_in(3600);
    struct Case {
        const char* what;
        bool cancel_before_401;
        std::size_t refreshes;
        const char* token_after;
    };
    const Case cases[] = {
        {"a cancel before the 401", true, 0, "access-1"},
        {"a cancel during the refresh", false, 1, "access-2"},
    };
    for (const Case& c : cases) {
        cancel = new_cancel_flag();
        backend.on("POST", kResponses, [flag = cancel, before = c.cancel_before_401](const RecordedRequest&) {
            if (before) flag.cancel();
            return FakeAnswer::json(401, R"({"errorCode":"token_expired"})");
        });
        HeldRefresh refresh(backend, token_answer("access-2", "refresh-2", kStartSeconds + 7200),
                            [flag = cancel] { flag.cancel(); });
        const std::size_t posts_before = backend.requests_to(kResponses).size();
        const std::size_t refreshes_before = backend.requests_to(kRefresh).size();
        std::future<GatewayResult> exchanged = std::async(std::launch::async, [this] { return exchange(); });
        const bool ended = ready_within(exchanged);
        refresh.let_go();
        ASSERT_TRUE(ended) << c.what << ": the cancelled request waited for the refresh";
        const GatewayResult result = exchanged.get();
        EXPECT_FALSE(result.failure) << c.what << ": " << result.failure->text;
        EXPECT_TRUE(result.cancelled) << c.what;
        EXPECT_EQ(backend.requests_to(kResponses).size() - posts_before, 1U) << c.what;
        EXPECT_EQ(ensure_session(*auth).text, c.token_after) << c.what;
        EXPECT_EQ(backend.requests_to(kRefresh).size() - refreshes_before, c.refreshes) << c.what;
    }
}

// A turn cancelled while it waits for the session, which another caller's
// refresh holds (here the test holds it), gives the wait up: it ends
// cancelled while the session is still held, having posted nothing.
TEST_F(GatewayRequestTest, ACancelWhileWaitingForTheSessionPostsNothing) {
    sign_in(0);
    backend.answer("POST", kRefresh, token_answer("access-2", "refresh-2", kStartSeconds + 7200));
    backend.answer("POST", kResponses, FakeAnswer::events({delta("ok"), kCompleted}));
    std::unique_lock holder(auth->session_mutex);
    std::future<GatewayResult> exchanged = std::async(std::launch::async, [this] { return exchange(); });
    cancel.cancel();
    const bool ended = ready_within(exchanged);
    holder.unlock();
    ASSERT_TRUE(ended) << "the cancelled turn waited for the session";
    const GatewayResult result = exchanged.get();
    EXPECT_FALSE(result.failure) << result.failure->text;
    EXPECT_TRUE(result.cancelled);
    EXPECT_TRUE(backend.requests().empty());
}

TEST_F(GatewayRequestTest, SignedOutSendsNothing) {
    const GatewayResult result = exchange();
    ASSERT_TRUE(result.failure);
    EXPECT_EQ(result.failure->text, "Sign in to your Sondrel account to use the AI Assistant.");
    EXPECT_TRUE(backend.requests().empty());
}

TEST_F(GatewayRequestTest, ErrorAnswersWithTheirFishAndBilling) {
    sign_in(3600);
    struct Case {
        int status;
        std::string content_type;
        std::string body;
        std::string text;
        bool billing;
    };
    const Case cases[] = {
        {402, "application/json", R"({"errorCode":"fish_insufficient","fish_balance":0})",
         "You are out of fish for the AI Assistant. Top up fish to continue.", true},
        {429, "application/json", R"({"errorCode":"rate_limited"})",
         "The assistant is rate limited. Wait a moment and ask again.", false},
        {503, "application/json", R"({"message":"down"})", "The AI service is overloaded. Try again in a few minutes.",
         false},
        {500, "text/html", "<html><body>Internal error</body></html>", "Sondrel server error 500", false},
    };
    for (const Case& c : cases) {
        FakeAnswer answer;
        answer.status = c.status;
        answer.content_type = c.content_type;
        answer.body = c.body;
        answer.headers = {{"x-fish-charged", "0.5"}, {"x-fish-balance", "3"}};
        backend.answer("POST", kResponses, answer);
        const GatewayResult result = exchange();
        ASSERT_TRUE(result.failure) << c.status;
        EXPECT_EQ(result.failure->text, c.text) << c.status;
        EXPECT_EQ(result.failure->billing.has_value(), c.billing) << c.status;
        EXPECT_EQ(result.fish_charged, 0.5) << c.status;
        EXPECT_EQ(result.fish_balance, c.billing ? 0.0 : 3.0) << c.status;
    }
}

TEST_F(GatewayRequestTest, ABodyThatBreaksOffLosesTheConnection) {
    sign_in(3600);
    FakeAnswer answer;
    answer.content_type = "text/event-stream";
    answer.body = delta("half") + delta("never");
    answer.close_after_bytes = delta("half").size() + 5;
    backend.answer("POST", kResponses, answer);
    const GatewayResult result = exchange();
    ASSERT_TRUE(result.failure);
    EXPECT_TRUE(result.failure->text.starts_with("Connection lost while receiving the AI Assistant's answer: "))
        << result.failure->text;
    EXPECT_EQ(json(parts.parts), json::parse(R"([{"text":"half","type":"text"}])")) << "what came first stays";
}

// The gateway took the request and sends nothing more, before its head or
// after a first piece. A cancel ends the request all the same, as
// cancelled with what had come, and the gateway sees the connection
// closed. The client's limit lies beyond the test's wait, so that a cancel
// not seen until then fails the wait instead of passing as a late cancel.
TEST_F(GatewayRequestTest, ACancelEndsTheRequestWhileTheGatewaySendsNothing) {
    sign_in(3600);
    client = gateway_test_client(2 * kWaitLimit);
    FakeAnswer first_then_nothing = FakeAnswer::events({delta("first")});
    first_then_nothing.headers = {{"x-fish-charged", "0.25"}};
    first_then_nothing.then_silent = true;
    struct Case {
        FakeAnswer answer;
        json parts;
        std::optional<double> fish_charged;
    };
    const Case cases[] = {
        {FakeAnswer::silence(), json::array(), std::nullopt},
        {first_then_nothing, json::parse(R"([{"text":"first","type":"text"}])"), 0.25},
    };
    std::size_t silences = 0;
    for (const Case& c : cases) {
        backend.answer("POST", kResponses, c.answer);
        parts = {};
        cancel = new_cancel_flag();
        const std::size_t sent_before = backend.requests_to(kResponses).size();
        const std::size_t deltas_before = app.events_of("text_delta").size();
        const bool speaks = !c.parts.empty();
        std::future<GatewayResult> exchanged = std::async(std::launch::async, [this] { return exchange(); });
        // The cancel comes once the gateway holds the request, or has sent
        // its piece.
        EXPECT_TRUE(wait_until([&] {
            return backend.requests_to(kResponses).size() > sent_before &&
                   (!speaks || app.events_of("text_delta").size() > deltas_before);
        }));
        cancel.cancel();
        EXPECT_TRUE(ready_within(exchanged)) << "the request went on after the cancel";
        const GatewayResult result = exchanged.get();
        EXPECT_FALSE(result.failure) << result.failure->text;
        EXPECT_TRUE(result.cancelled);
        EXPECT_EQ(result.stop_reason, std::nullopt);
        EXPECT_EQ(result.fish_charged, c.fish_charged);
        EXPECT_EQ(json(parts.parts), c.parts) << "what came before the cancel stays";
        ++silences;
        EXPECT_TRUE(wait_until([&] { return backend.closed_while_silent() == silences; }))
            << "the gateway still holds the request";
    }
}

TEST_F(GatewayRequestTest, NoServerIsUnreachable) {
    sign_in(3600);
    const TurnEvents events{&app, "req-1"};
    const GatewayTarget target{client, "http://127.0.0.1:" + std::to_string(free_port(SOCK_STREAM)) + kResponses,
                               "conv-1", "turn-1"};
    const GatewayResult result =
        exchange_with_gateway(*auth, target, body, StreamTurn{parts, events, cancel, UiLanguage::english});
    ASSERT_TRUE(result.failure);
    EXPECT_EQ(result.failure->text,
              "Cannot reach the Sondrel server. Check the network (Internet/VSAT) and try again.");
}

TEST_F(GatewayRequestTest, AnInvalidAddressGivesThePrefixAndTheClientsText) {
    sign_in(3600);
    const TurnEvents events{&app, "req-1"};
    const GatewayTarget target{client, "http://127.0.0.1:99999999/x", "conv-1", "turn-1"};
    const GatewayResult result =
        exchange_with_gateway(*auth, target, body, StreamTurn{parts, events, cancel, UiLanguage::english});
    ASSERT_TRUE(result.failure);
    EXPECT_TRUE(result.failure->text.starts_with("Sondrel server request failed: ")) << result.failure->text;
}

}  // namespace
}  // namespace sondrel::testing
