// Reading the answer: whole or piece by piece, with a cap, what a body
// that breaks off after the headers gives, and a caller giving up on a
// server that sends nothing, or that takes no connection.
#include "http/http_request.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "http_test_support.hpp"
#include "support/loopback.hpp"

namespace sondrel::testing {
namespace {

using http::FailureKind;
using http::new_http_request;

// A 503 is still ok(), with its status and body in the response. Header lookups match names
// regardless of case, and head.url is the address that was asked for.
TEST(HttpTransfer, AnswerHeadersAndBodyArriveWhole) {
    FakeBackend backend;
    FakeAnswer answer = FakeAnswer::json(503, R"({"message":"busy"})");
    answer.headers = {{"x-fish-balance", "12"}};
    backend.answer("GET", "/a", answer);
    auto client = client_for(backend);
    http::Outcome outcome = new_http_request(client, "GET", backend.base_url() + "/a").send();
    ASSERT_TRUE(outcome.ok());
    const http::Response& response = outcome.response();
    EXPECT_EQ(response.status(), 503);  // an error status is an answer
    EXPECT_EQ(response.body, R"({"message":"busy"})");
    EXPECT_EQ(*response.head.find_header("X-Fish-Balance"), "12");
    EXPECT_EQ(*response.head.find_header("content-type"), "application/json");
    EXPECT_EQ(response.head.url, backend.base_url() + "/a");
    // body_failure is empty when the whole body arrived.
    EXPECT_FALSE(response.body_failure.has_value());
}

// The fake closes after 10 body bytes. The outcome is still ok with the real 200, the ten bytes
// are kept in body ({"result": is ten characters), and the cut is reported as a connection failure
// in body_failure.
TEST(HttpTransfer, BodyCutAfterHeadersIsAFailedReadWithTheRealStatus) {
    FakeBackend backend;
    FakeAnswer cut = FakeAnswer::json(200, R"({"result":{"accessToken":"abcdefgh"}})");
    cut.close_after_bytes = 10;
    backend.answer("GET", "/cut", cut);
    auto client = client_for(backend);
    http::Outcome outcome = new_http_request(client, "GET", backend.base_url() + "/cut").send();
    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(outcome.response().status(), 200);
    ASSERT_TRUE(outcome.response().body_failure.has_value());
    EXPECT_EQ(outcome.response().body_failure->kind, FailureKind::connection);
    EXPECT_EQ(outcome.response().body, R"({"result":)");
}

// A 5000-byte body whose size is announced and ten 1000-byte chunks both pass a 4096-byte cap, and
// both are refused as too_large with at most 4096 bytes kept. A body of exactly 4096 bytes fits,
// so the cap is inclusive.
TEST(HttpTransfer, CapRefusesAnnouncedAndChunkedBodiesThatPassIt) {
    FakeBackend backend;
    backend.answer("GET", "/big", FakeAnswer::json(200, std::string(5000, 'a')));
    FakeAnswer chunked;
    chunked.chunks = std::vector<std::string>(10, std::string(1000, 'b'));
    backend.answer("GET", "/chunked", chunked);
    backend.answer("GET", "/fits", FakeAnswer::json(200, std::string(4096, 'c')));
    auto client = client_for(backend);
    for (const char* path : {"/big", "/chunked"}) {
        http::Outcome outcome = new_http_request(client, "GET", backend.base_url() + path).max_body_bytes(4096).send();
        ASSERT_TRUE(outcome.ok()) << path;
        ASSERT_TRUE(outcome.response().body_failure.has_value()) << path;
        EXPECT_EQ(outcome.response().body_failure->kind, FailureKind::too_large) << path;
        EXPECT_LE(outcome.response().body.size(), 4096U);
    }
    http::Outcome fits = new_http_request(client, "GET", backend.base_url() + "/fits").max_body_bytes(4096).send();
    ASSERT_TRUE(fits.ok());
    EXPECT_FALSE(fits.response().body_failure.has_value());
    EXPECT_EQ(fits.response().body.size(), 4096U);
}

// on_head runs with status and headers before any piece, and on_body receives the pieces. The
// response body stays empty because the callback takes the data. Events 50 ms apart give at least
// two pieces.
TEST(HttpTransfer, EventStreamArrivesPieceByPieceAfterTheHead) {
    FakeBackend backend;
    backend.answer("POST", "/stream",
                   FakeAnswer::events({sse_event(R"({"type":"a"})"), sse_event(R"({"type":"b"})")},
                                      std::chrono::milliseconds(50)));
    auto client = client_for(backend);
    std::vector<std::string> seen;
    std::string received;
    http::Outcome outcome = new_http_request(client, "POST", backend.base_url() + "/stream")
                                .accept("text/event-stream")
                                .on_head([&](const http::ResponseHead& head) {
                                    seen.push_back("head " + std::to_string(head.status) + " " +
                                                   *head.find_header("Content-Type"));
                                    // Returning true lets the transfer go on to the body.
                                    return true;
                                })
                                .on_body([&](std::string_view piece) {
                                    received += piece;
                                    seen.push_back("piece");
                                    return true;
                                })
                                .send();
    ASSERT_TRUE(outcome.ok());
    EXPECT_FALSE(outcome.response().body_failure.has_value());
    EXPECT_TRUE(outcome.response().body.empty());  // handed to the callback instead
    EXPECT_EQ(received, "data: {\"type\":\"a\"}\n\ndata: {\"type\":\"b\"}\n\n");
    // One head entry plus at least two pieces. How the bytes are split into pieces can vary, so
    // only the first entry is compared exactly.
    ASSERT_GE(seen.size(), 3U);
    EXPECT_EQ(seen.front(), "head 200 text/event-stream");
}

// Returning false from either callback ends the transfer with stopped in body_failure, while the
// outcome itself stays ok. ++pieces < 1 is already false on the first piece, so exactly one piece
// is delivered.
TEST(HttpTransfer, CallbacksStopTheTransfer) {
    FakeBackend backend;
    backend.answer("GET", "/s", FakeAnswer::events({"one", "two", "three"}, std::chrono::milliseconds(20)));
    auto client = client_for(backend);
    int pieces = 0;
    http::Outcome by_body = new_http_request(client, "GET", backend.base_url() + "/s")
                                .on_body([&](std::string_view) { return ++pieces < 1; })
                                .send();
    ASSERT_TRUE(by_body.ok());
    ASSERT_TRUE(by_body.response().body_failure.has_value());
    EXPECT_EQ(by_body.response().body_failure->kind, FailureKind::stopped);
    EXPECT_EQ(pieces, 1);

    // Refusing the head stops the transfer before any piece reaches on_body, yet the status still
    // reads 200.
    http::Outcome by_head = new_http_request(client, "GET", backend.base_url() + "/s")
                                .on_head([](const http::ResponseHead&) { return false; })
                                .on_body([&](std::string_view) {
                                    ADD_FAILURE() << "no piece after a refused head";
                                    return true;
                                })
                                .send();
    ASSERT_TRUE(by_head.ok());
    EXPECT_EQ(by_head.response().status(), 200);
    EXPECT_EQ(by_head.response().body_failure->kind, FailureKind::stopped);
}

// The second event comes 3 s after the first. A 1 s stall limit ends the read after "first" with
// timeout and well under 2.9 s, so the limit is on time without new bytes, not on the whole
// transfer.
TEST(HttpTransfer, StalledBodyTimesOut) {
    FakeBackend backend;
    backend.answer("GET", "/stall", FakeAnswer::events({"first", "late"}, std::chrono::milliseconds(3000)));
    auto client = client_for(backend);
    const auto started = std::chrono::steady_clock::now();
    http::Outcome outcome =
        new_http_request(client, "GET", backend.base_url() + "/stall").stall_timeout(std::chrono::seconds(1)).send();
    ASSERT_TRUE(outcome.ok());
    ASSERT_TRUE(outcome.response().body_failure.has_value());
    EXPECT_EQ(outcome.response().body_failure->kind, FailureKind::timeout);
    EXPECT_EQ(outcome.response().body, "first");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(2900));
}

// No byte comes to call the head or body callbacks, before the head or
// after a first piece; the stop check still ends the transfer (long before
// the client's 10 s limit), and the server sees its connection closed.
TEST(HttpTransfer, AStopCheckEndsATransferThatReceivesNothing) {
    FakeBackend backend;
    // then_silent keeps the connection open after the first event without sending anything more.
    FakeAnswer first_then_nothing = FakeAnswer::events({"first"});
    first_then_nothing.then_silent = true;
    // This path never answers, so no head arrives.
    backend.answer("GET", "/before-head", FakeAnswer::silence());
    backend.answer("GET", "/after-a-piece", first_then_nothing);
    auto client = client_for(backend);

    struct Case {
        const char* path;
        bool head_arrives;
    };
    // Counts the cases finished so far. closed_while_silent must reach the same count, showing
    // that each case closed its own silent connection.
    std::size_t silences = 0;
    for (const Case c : {Case{"/before-head", false}, Case{"/after-a-piece", true}}) {
        std::string body;
        // Stops once the server holds the request, or has sent its piece.
        const auto stop = [&] { return c.head_arrives ? !body.empty() : !backend.requests_to(c.path).empty(); };
        http::Outcome outcome = new_http_request(client, "GET", backend.base_url() + c.path)
                                    .on_body([&](std::string_view piece) {
                                        body += piece;
                                        return true;
                                    })
                                    .stop_when(stop)
                                    .send();
        // When a head arrived the outcome is ok and the stop lands in body_failure. Without a head
        // there is no response, so the outcome itself fails as stopped.
        if (c.head_arrives) {
            ASSERT_TRUE(outcome.ok()) << c.path << ": " << outcome.failure().text;
            EXPECT_EQ(outcome.response().status(), 200);
            ASSERT_TRUE(outcome.response().body_failure.has_value());
            EXPECT_EQ(outcome.response().body_failure->kind, FailureKind::stopped) << outcome.response().body_failure->text;
            EXPECT_EQ(body, "first");
        } else {
            ASSERT_FALSE(outcome.ok()) << c.path;
            EXPECT_EQ(outcome.failure().kind, FailureKind::stopped) << outcome.failure().text;
        }
        ++silences;
        // Waits, because the fake may notice the close only after send returns.
        EXPECT_TRUE(wait_until([&] { return backend.closed_while_silent() == silences; }))
            << c.path << ": the server still holds the connection";
    }
}

// A server whose queue of connections is full takes no more: the transfer
// is still connecting (for the client's 5 s) when the stop check ends it.
TEST(HttpTransfer, AStopCheckEndsATransferThatIsStillConnecting) {
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    const std::uint16_t port = bind_loopback(server);
    ASSERT_NE(port, 0);
    // A backlog of 0 keeps the queue as short as the system allows, so one pending connection
    // fills it.
    ASSERT_EQ(::listen(server, 0), 0);
    // Fills the queue, which is never emptied.
    const int queued = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address = loopback_address(port);
    // This connect completes without any accept and takes the queue's place.
    ASSERT_EQ(::connect(queued, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

    http::ClientOptions options;
    options.connect_timeout = std::chrono::seconds(5);
    options.request_timeout = std::chrono::seconds(10);
    auto client = http::Client::create(options).value();
    const auto started = std::chrono::steady_clock::now();
    http::Outcome outcome =
        new_http_request(client, "GET", "http://127.0.0.1:" + std::to_string(port) + "/")
            .stop_when([&] { return std::chrono::steady_clock::now() - started > std::chrono::milliseconds(300); })
            .send();
    ::close(queued);
    ::close(server);
    // The sockets are closed before the asserts, so a failing ASSERT, which returns early, leaves
    // none open.
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.failure().kind, FailureKind::stopped) << outcome.failure().text;
}

}  // namespace
}  // namespace sondrel::testing
