// JSON requests against the fake backend over real loopback connections.
#include <gtest/gtest.h>

#include <string>

#include "sondrel_auth/backend_requests.hpp"
#include "support/fake_backend.hpp"
#include "support/loopback.hpp"

namespace sondrel {
namespace {

using testing::FakeAnswer;
using testing::FakeBackend;

// Unwraps a JsonReply. On a transport failure it records a non-fatal test failure and returns a
// value-initialised reply, so the test goes on and its later checks fail with clear messages.
JsonReply reply_of(const ApiOutcome& outcome) {
    if (const auto* failure = std::get_if<TransportFailure>(&outcome)) {
        ADD_FAILURE() << "transport failure: " << failure->text;
        return {};
    }
    return std::get<JsonReply>(outcome);
}

class SendJson : public ::testing::Test {
protected:
    FakeBackend backend;
    // Initialised after backend because it is declared after it, so base_url() is asked of a
    // backend that has already been constructed.
    std::string base = backend.base_url();
};

TEST_F(SendJson, ReadsStatusAndJsonBody) {
    backend.answer("POST", "/api/v1/x", FakeAnswer::json(201, R"({"result":{"b":1,"a":[true]}})"));
    const JsonReply reply = reply_of(send_json("POST", base, "/api/v1/x", nlohmann::json{{"k", "v"}}, "tok"));
    EXPECT_EQ(reply.status, 201);
    // nlohmann::json compares objects regardless of key order, so this checks content, not the
    // order the server sent.
    EXPECT_EQ(reply.body, nlohmann::json::parse(R"({"result":{"a":[true],"b":1}})"));
    const auto seen = backend.requests().at(0);
    EXPECT_EQ(*seen.header("Accept"), "application/json");
    EXPECT_EQ(*seen.header("Authorization"), "Bearer tok");
    // The request body is the compact serialisation of the object, with no spaces.
    EXPECT_EQ(seen.body, R"({"k":"v"})");
}

TEST_F(SendJson, BodiesThatAreNotJsonAreNullWithTheRealStatus) {
    FakeAnswer html = FakeAnswer::json(200, "<html><body>Gateway</body></html>");
    html.content_type = "text/html";
    backend.answer("GET", "/html", html);
    backend.answer("GET", "/empty", FakeAnswer::json(204, ""));
    // The four cases are a non-JSON content type, an empty 204, 200 levels of nested arrays, and a
    // connection closed after 12 bytes. Each keeps its real status with a null body.
    backend.answer("GET", "/deep", FakeAnswer::json(200, std::string(200, '[') + std::string(200, ']')));
    FakeAnswer cut = FakeAnswer::json(200, R"({"result":{"accessToken":"abc"}})");
    cut.close_after_bytes = 12;
    backend.answer("GET", "/cut", cut);
    for (const auto& [path, status] : std::vector<std::pair<std::string, int>>{
             {"/html", 200}, {"/empty", 204}, {"/deep", 200}, {"/cut", 200}}) {
        const JsonReply reply = reply_of(send_json("GET", base, path, std::nullopt, std::nullopt));
        EXPECT_EQ(reply.status, status) << path;
        EXPECT_TRUE(reply.body.is_null()) << path;
    }
}

TEST_F(SendJson, BodyPastTheCapCountsAsUnreadable) {
    // The quotes make the body two bytes longer than kMaxJsonAnswerBytes, so it is just past the
    // cap.
    const std::string big = "\"" + std::string(kMaxJsonAnswerBytes, 'x') + "\"";
    backend.answer("GET", "/big", FakeAnswer::json(200, big));
    const JsonReply reply = reply_of(send_json("GET", base, "/big", std::nullopt, std::nullopt));
    EXPECT_EQ(reply.status, 200);
    EXPECT_TRUE(reply.body.is_null());
}

TEST_F(SendJson, TransportFailures) {
    FakeAnswer slow = FakeAnswer::json(200, "{}");
    // The answer is delayed 2000 ms while the request allows 200 ms, so the timeout must fire.
    slow.delay_before_headers = std::chrono::milliseconds(2000);
    backend.answer("GET", "/slow", slow);
    const ApiOutcome late =
        send_json("GET", base, "/slow", std::nullopt, std::nullopt, std::chrono::milliseconds(200));
    ASSERT_TRUE(std::holds_alternative<TransportFailure>(late));
    EXPECT_FALSE(std::get<TransportFailure>(late).text.empty());

    // A port from free_port on which nothing listens here, so the connection is refused.
    const std::string closed = "http://127.0.0.1:" + std::to_string(testing::free_port(SOCK_STREAM));
    EXPECT_TRUE(std::holds_alternative<TransportFailure>(send_json("GET", closed, "/", std::nullopt, std::nullopt)));

    const ApiOutcome invalid = send_json("GET", "not a url", "/x", std::nullopt, std::nullopt);
    ASSERT_TRUE(std::holds_alternative<TransportFailure>(invalid));
    EXPECT_TRUE(std::get<TransportFailure>(invalid).text.starts_with("invalid URL"));
}

TEST_F(SendJson, LineBreakInTheTokenReachesNothing) {
    // The CR LF in the token must not become a second header line: the request fails before
    // sending, and the failure text does not repeat the token.
    const ApiOutcome outcome = send_json("GET", base, "/x", std::nullopt, "tok\r\nX-Injected: 1");
    ASSERT_TRUE(std::holds_alternative<TransportFailure>(outcome));
    EXPECT_EQ(std::get<TransportFailure>(outcome).text.find("tok"), std::string::npos);
    EXPECT_TRUE(backend.requests().empty());
}

TEST_F(SendJson, TwoKilobyteBodyGoesWithoutExpect) {
    const nlohmann::json body = {{"text", std::string(2048, 'a')}};
    // Nothing answers /upload, so the fake backend's 404 comes back; the test only needs the
    // request to have been recorded.
    ASSERT_EQ(reply_of(send_json("POST", base, "/upload", body, std::nullopt)).status, 404);
    const auto seen = backend.requests().at(0);
    // Even a 2 KB POST body must be sent straight away, with no Expect header that would make the
    // client wait for the server's go-ahead.
    EXPECT_EQ(seen.header("Expect"), nullptr);
    EXPECT_EQ(seen.body, body.dump());
    EXPECT_EQ(*seen.header("Content-Type"), "application/json");
}

TEST_F(SendJson, RedirectIsReturnedNotFollowed) {
    FakeAnswer moved = FakeAnswer::json(302, R"({"moved":1})");
    moved.headers = {{"Location", "/elsewhere"}};
    backend.answer("GET", "/moved", moved);
    const JsonReply reply = reply_of(send_json("GET", base, "/moved", std::nullopt, "tok"));
    EXPECT_EQ(reply.status, 302);
    EXPECT_EQ(reply.body, nlohmann::json({{"moved", 1}}));
    // One recorded request shows the client did not go on to /elsewhere.
    EXPECT_EQ(backend.requests().size(), 1U);
}

TEST_F(SendJson, TenRequestsShareOneConnection) {
    backend.answer("GET", "/r", FakeAnswer::json(200, "{}"));
    for (int i = 0; i < 10; ++i) EXPECT_EQ(reply_of(send_json("GET", base, "/r", std::nullopt, std::nullopt)).status, 200);
    // Ten calls in a row over one connection means the connection is reused across separate
    // send_json calls.
    EXPECT_EQ(backend.connection_count(), 1U);
}

TEST_F(SendJson, ApiRequestPostsWithABodyAndGetsWithout) {
    ::setenv("SONDREL_BACKEND_URL", base.c_str(), 1);
    (void)api_request("/api/v1/me", std::nullopt, "tok");
    (void)api_request("/api/v1/auth/refresh", nlohmann::json{{"refreshToken", "r"}}, std::nullopt);
    ::unsetenv("SONDREL_BACKEND_URL");
    const auto seen = backend.requests();
    ASSERT_EQ(seen.size(), 2U);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].path, "/api/v1/me");
    EXPECT_EQ(seen[1].method, "POST");
    // With no token passed, the request carries no Authorization header at all.
    EXPECT_EQ(seen[1].header("Authorization"), nullptr);
}

}  // namespace
}  // namespace sondrel
