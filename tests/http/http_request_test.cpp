// What a request looks like when it reaches the server, and the faults that
// stop it before anything is sent.
#include "http/http_request.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "http_test_support.hpp"
#include "support/loopback.hpp"

namespace sondrel::testing {
namespace {

using http::FailureKind;
using http::new_http_request;

// Checks that a POST carries exactly the bearer, custom and content-type headers set on the
// builder, and that the client adds no Expect, User-Agent or Accept header of its own when none
// was set.
TEST(HttpRequest, SendsOnlyTheHeadersItWasGiven) {
    FakeBackend backend;
    backend.answer("POST", "/echo", FakeAnswer::json(200, "{}"));
    auto client = client_for(backend);
    // A body of some size, so the check that no Expect header goes out covers more than a tiny
    // payload.
    const std::string body(2048, 'x');
    http::Outcome outcome = new_http_request(client, "POST", backend.base_url() + "/echo")
                                .bearer_auth("secret-token")
                                .header("x-turn-id", "t1")
                                .body(body, "application/json")
                                .send();
    ASSERT_TRUE(outcome.ok()) << outcome.failure().text;
    EXPECT_EQ(outcome.response().status(), 200);
    const RecordedRequest seen = backend.requests().at(0);
    EXPECT_EQ(seen.body, body);
    // header() gives a pointer that is null when the name is absent, as the checks below show, so
    // dereferencing it here assumes the header was recorded.
    EXPECT_EQ(*seen.header("Authorization"), "Bearer secret-token");
    EXPECT_EQ(*seen.header("x-turn-id"), "t1");
    EXPECT_EQ(*seen.header("Content-Type"), "application/json");
    EXPECT_EQ(seen.header("Expect"), nullptr);
    EXPECT_EQ(seen.header("User-Agent"), nullptr);
    EXPECT_EQ(seen.header("Accept"), nullptr);
}

// Sends GET, POST and DELETE without a body. None of them carries a Content-Type or body bytes,
// while the Accept set on the builder still goes out.
TEST(HttpRequest, BodilessRequestsCarryNoContentType) {
    FakeBackend backend;
    // No answer is registered for /x, yet each send must be ok(). ok() only says an answer
    // arrived, and an error status counts as one.
    auto client = client_for(backend);
    for (const char* method : {"GET", "POST", "DELETE"}) {
        ASSERT_TRUE(new_http_request(client, method, backend.base_url() + "/x").accept("application/json").send().ok());
    }
    for (const RecordedRequest& seen : backend.requests()) {
        EXPECT_EQ(seen.header("Content-Type"), nullptr) << seen.method;
        EXPECT_EQ(*seen.header("Accept"), "application/json") << seen.method;
        EXPECT_TRUE(seen.body.empty());
    }
    // Confirms that the fake records requests in the order they were sent, so each method was
    // checked in the loop above.
    EXPECT_EQ(backend.requests().at(1).method, "POST");
    EXPECT_EQ(backend.requests().at(2).method, "DELETE");
}

TEST(HttpRequest, JsonBodyIsCompactWithItsContentType) {
    FakeBackend backend;
    auto client = client_for(backend);
    ASSERT_TRUE(new_http_request(client, "PUT", backend.base_url() + "/j")
                    .json_body(nlohmann::json{{"b", 1}, {"a", "\xc3\xa1"}})
                    .send()
                    .ok());
    const RecordedRequest seen = backend.requests().at(0);
    EXPECT_EQ(seen.method, "PUT");
    EXPECT_EQ(seen.body, "{\"a\":\"\xc3\xa1\",\"b\":1}");
    EXPECT_EQ(*seen.header("Content-Type"), "application/json");
}

// A user agent set on the client goes out with its requests. The client in the first test has none
// set and sends no User-Agent.
TEST(HttpRequest, ClientUserAgentIsSentWhenSet) {
    FakeBackend backend;
    http::ClientOptions options;
    options.user_agent = "Halvoria/0.4.8";
    auto client = client_for(backend, options);
    ASSERT_TRUE(new_http_request(client, "GET", backend.base_url() + "/").send().ok());
    EXPECT_EQ(*backend.requests().at(0).header("User-Agent"), "Halvoria/0.4.8");
}

// Each raw non-ASCII byte in path and query becomes an uppercase %XX escape, so each two-byte
// sequence turns into six characters.
TEST(HttpRequest, NonAsciiPathAndQueryArePercentEncoded) {
    FakeBackend backend;
    auto client = client_for(backend);
    ASSERT_TRUE(new_http_request(client, "GET", backend.base_url() + "/c\xc3\xa1/x?q=\xc4\x91").send().ok());
    EXPECT_EQ(backend.requests().at(0).target, "/c%C3%A1/x?q=%C4%91");
}

// A header value with CR or LF would add a header of its own (or a second
// request) if it were sent; it is refused and nothing reaches the server.
TEST(HttpRequest, ControlBytesInHeadersReachNothing) {
    FakeBackend backend;
    auto client = client_for(backend);
    struct Case {
        const char* name;
        std::function<void(http::RequestBuilder&)> build;
    };
    // Four ways a bad byte can enter: CR LF in the bearer token, a bare LF in a value, a space in
    // a header name, and a control byte in Accept.
    const std::vector<Case> cases = {
        {"bearer", [](http::RequestBuilder& b) { b.bearer_auth("tok\r\nX-Evil: 1"); }},
        {"value", [](http::RequestBuilder& b) { b.header("x-conversation-id", "a\nb"); }},
        {"name", [](http::RequestBuilder& b) { b.header("x bad", "1"); }},
        {"accept", [](http::RequestBuilder& b) { b.accept("a\x01"); }},
    };
    for (const Case& c : cases) {
        // A fresh builder for each case, so one refused header does not carry into the next case.
        http::RequestBuilder builder = new_http_request(client, "GET", backend.base_url() + "/h");
        c.build(builder);
        http::Outcome outcome = builder.send();
        ASSERT_FALSE(outcome.ok()) << c.name;
        EXPECT_EQ(outcome.failure().kind, FailureKind::other) << c.name;
        // Checked for every case, though only the bearer case contains the token text.
        EXPECT_EQ(outcome.failure().text.find("tok"), std::string::npos) << "the token leaked into the error";
    }
    // Nothing was recorded and no connection was even opened, so the checks run before connecting,
    // not just before writing.
    EXPECT_TRUE(backend.requests().empty());
    EXPECT_EQ(backend.connection_count(), 0U);
}

// A URL with no scheme, a non-HTTP scheme or an unclosed IPv6 bracket does not stop the builder.
// The fault surfaces at send() as other, with text starting "invalid URL".
TEST(HttpRequest, AnInvalidAddressFailsWhenSentNotWhenBuilt) {
    FakeBackend backend;
    auto client = client_for(backend);
    for (const char* url : {"no scheme", "ftp://127.0.0.1/x", "http://[::1/x"}) {
        http::RequestBuilder builder = new_http_request(client, "GET", url);
        builder.accept("application/json");  // building goes on
        http::Outcome outcome = builder.send();
        ASSERT_FALSE(outcome.ok()) << url;
        EXPECT_EQ(outcome.failure().kind, FailureKind::other);
        EXPECT_TRUE(outcome.failure().text.starts_with("invalid URL")) << outcome.failure().text;
    }
    // A method holding a space and a path is not a token and is refused with this exact text, even
    // though the URL is good.
    http::Outcome bad_method = new_http_request(client, "GET /x", backend.base_url()).send();
    ASSERT_FALSE(bad_method.ok());
    EXPECT_EQ(bad_method.failure().text, "invalid HTTP method");
    EXPECT_TRUE(backend.requests().empty());
}

// Nothing listens on the loopback port from free_port, so the connect is refused. That is classed
// as connection, not timeout, and comes with some text.
TEST(HttpRequest, RefusedConnectionIsAConnectionFailure) {
    http::ClientOptions options;
    options.connect_timeout = std::chrono::seconds(5);
    // Built directly rather than with client_for, since there is no fake whose certificate must be
    // trusted.
    auto client = http::Client::create(options);
    ASSERT_TRUE(client.ok());
    const std::uint16_t port = free_port(SOCK_STREAM);
    http::Outcome outcome = new_http_request(*client, "GET", "http://127.0.0.1:" + std::to_string(port) + "/").send();
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.failure().kind, FailureKind::connection);
    EXPECT_FALSE(outcome.failure().text.empty());
}

// The fake holds its headers for 1.5 s. The per-request 200 ms limit fires first although the
// client allows 30 s, and finishing under 1400 ms shows that send did not wait for the answer.
TEST(HttpRequest, PerRequestLimitReplacesTheClientsAndTimesOutBeforeHeaders) {
    FakeBackend backend;
    FakeAnswer slow = FakeAnswer::json(200, "{}");
    slow.delay_before_headers = std::chrono::milliseconds(1500);
    backend.answer("GET", "/slow", slow);
    http::ClientOptions options;
    options.request_timeout = std::chrono::seconds(30);
    auto client = client_for(backend, options);
    const auto started = std::chrono::steady_clock::now();
    http::Outcome outcome =
        new_http_request(client, "GET", backend.base_url() + "/slow").timeout(std::chrono::milliseconds(200)).send();
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.failure().kind, FailureKind::timeout);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1400));
    // Without the short limit the client's 30 s leave room for the answer.
    EXPECT_TRUE(new_http_request(client, "GET", backend.base_url() + "/slow").send().ok());
}

// client_for sets ca_file to the fake's CA, so the TLS exchange completes. A client whose ca_file
// holds an unrelated certificate has its handshake refused, and that is classed as connection.
TEST(HttpRequest, TlsNeedsTheTrustedCertificate) {
    FakeBackend backend(FakeBackendOptions::with_tls());
    backend.answer("GET", "/t", FakeAnswer::json(200, R"({"ok":true})"));
    auto trusted = client_for(backend);
    http::Outcome outcome = new_http_request(trusted, "GET", backend.base_url() + "/t").send();
    ASSERT_TRUE(outcome.ok()) << outcome.failure().text;
    EXPECT_EQ(outcome.response().body, R"({"ok":true})");

    TempDir dir;
    const std::string other_ca = dir.file("other.pem");
    // Writes a freshly made certificate, unrelated to the fake's, into the temporary file.
    std::ofstream(other_ca) << TestCertificate().pem();
    http::ClientOptions options;
    options.connect_timeout = std::chrono::seconds(5);
    options.ca_file = other_ca;
    auto untrusted = http::Client::create(options);
    ASSERT_TRUE(untrusted.ok());
    http::Outcome refused = new_http_request(*untrusted, "GET", backend.base_url() + "/t").send();
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.failure().kind, FailureKind::connection);
}

TEST(HttpRequest, ConnectToSendsANamedHostToTheFake) {
    FakeBackend backend(FakeBackendOptions::with_tls({"api.maker.example"}));
    backend.answer("GET", "/n", FakeAnswer::json(200, "{}"));
    http::ClientOptions options;
    options.connect_to = {"api.maker.example:443:127.0.0.1:" + std::to_string(backend.port())};
    auto client = client_for(backend, options);
    http::Outcome outcome = new_http_request(client, "GET", "https://api.maker.example/n").send();
    ASSERT_TRUE(outcome.ok()) << outcome.failure().text;
    EXPECT_EQ(*backend.requests().at(0).header("Host"), "api.maker.example");
}

// The parameter chooses TLS when true and plain HTTP when false.
class ConnectionReuse : public ::testing::TestWithParam<bool> {};

// Ten sequential requests over a single connection show that the client keeps connections alive
// and reuses them. The fake keeps idle connections open, so its own closing cannot raise the
// count.
TEST_P(ConnectionReuse, TenRequestsShareOneConnection) {
    FakeBackend backend(
        keeping_idle_connections(GetParam() ? FakeBackendOptions::with_tls() : FakeBackendOptions::plain()));
    backend.answer("GET", "/r", FakeAnswer::json(200, "{}"));
    auto client = client_for(backend);
    for (int i = 0; i < 10; ++i) {
        http::Outcome outcome = new_http_request(client, "GET", backend.base_url() + "/r").send();
        ASSERT_TRUE(outcome.ok()) << outcome.failure().text;
    }
    EXPECT_EQ(backend.requests().size(), 10U);
    EXPECT_EQ(backend.connection_count(), 1U);
}

INSTANTIATE_TEST_SUITE_P(PlainAndTls, ConnectionReuse, ::testing::Bool());

// Four threads each send ten requests through one client. All 40 must answer 200, and at most four
// connections are opened, so connections are shared rather than opened per request.
TEST(HttpRequest, ManyThreadsShareOneClient) {
    FakeBackend backend(keeping_idle_connections(FakeBackendOptions::with_tls()));
    backend.answer("GET", "/c", FakeAnswer::json(200, "{}"));
    auto client = client_for(backend);
    // Atomic because the four threads add to it at the same time.
    std::atomic<int> answered{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10; ++i) {
                http::Outcome outcome = new_http_request(client, "GET", backend.base_url() + "/c").send();
                if (outcome.ok() && outcome.response().status() == 200) ++answered;
            }
        });
    }
    // Joined before the counts are read, so every request has finished.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(answered.load(), 40);
    EXPECT_LE(backend.connection_count(), 4U);
}

}  // namespace
}  // namespace sondrel::testing
