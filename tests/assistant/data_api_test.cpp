// The data API access of the assistant's tools against a fake backend on
// loopback: the query encoding, every row of the status mapping, the
// "result" envelope, unreadable and broken bodies, the time limit, and a
// stop while the server sends nothing.
#include "assistant/tools/data_api.hpp"

#include <atomic>
#include <future>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "assistant/tools/tool_result.hpp"
#include "sondrel_auth/session_test_support.hpp"
#include "support/wait_until.hpp"

namespace sondrel {
namespace {

using nlohmann::json;
using testing::FakeAnswer;

// Bytes are escaped one at a time. A space becomes '+'. Letters, digits and *-._ stay as they are.
// Every other byte, '~' included, becomes %XX in upper-case hex. So the two UTF-8 bytes of "é"
// give two escapes, and the NUL, kept by building the input with an explicit length of 2, gives
// %00.
TEST(FormUrlencode, KeepsOnlyTheUnreservedBytes) {
    EXPECT_EQ(form_urlencode("a b,c"), "a+b%2Cc");
    EXPECT_EQ(form_urlencode("é"), "%C3%A9");
    EXPECT_EQ(form_urlencode("AZaz09*-._"), "AZaz09*-._");
    EXPECT_EQ(form_urlencode("~!/?&=+%"), "%7E%21%2F%3F%26%3D%2B%25");
    EXPECT_EQ(form_urlencode(std::string("\0\x7f", 2)), "%00%7F");
}

// The value is rounded to the given count of digits after the point. 10.123456 at 5 gives
// 10.12346, 106.1 at 4 is padded to 106.1000, and 0 digits leaves no point at all.
TEST(FixedDecimals, RoundsAndKeepsTheSign) {
    EXPECT_EQ(fixed_decimals(10.123456, 5), "10.12346");
    EXPECT_EQ(fixed_decimals(-8.5, 5), "-8.50000");
    EXPECT_EQ(fixed_decimals(106.1, 4), "106.1000");
    EXPECT_EQ(fixed_decimals(43.0, 0), "43");
}

// Each test starts signed in for 3600 seconds, so every request carries the bearer token
// "access-1" unless a test signs in again.
class DataApiTest : public testing::SessionFixture {
protected:
    DataApiTest() { sign_in(3600); }

    // The helper defaults to no query pairs, English and a 30-second limit. The third member of
    // the context is the stop check, left empty here. The optional argument after the query is
    // also left empty.
    DataAnswer get(const QueryPairs& query = {}, UiLanguage language = UiLanguage::english,
                   std::chrono::seconds limit = std::chrono::seconds(30)) {
        return fetch_data_api(DataApiContext{*auth, language, {}}, "GET", "/api/test", query, std::nullopt, limit);
    }
};

// Pairs go out in the order given, joined by '&', with key and value each form-encoded. With no
// pairs, the target carries no '?' at all.
TEST_F(DataApiTest, QueryIsEncodedInOrderWithTheBearerToken) {
    backend.answer("GET", "/api/test", FakeAnswer::json(200, "{\"result\":1}"));
    get({{"speciesIds", "ca_thu,muc_noi"}, {"a key", "x y"}, {"time", "2025-06-10"}});
    get();
    const auto requests = backend.requests_to("/api/test");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/api/test?speciesIds=ca_thu%2Cmuc_noi&a+key=x+y&time=2025-06-10");
    EXPECT_EQ(requests[1].target, "/api/test");
    ASSERT_NE(requests[0].header("Authorization"), nullptr);
    EXPECT_EQ(*requests[0].header("Authorization"), "Bearer access-1");
}

// A 404 is no data with an empty message. A 402 or 403 with a known string errorCode gives that
// code's text in the chosen language. An unknown code, a non-string code or a non-JSON body gives
// "Sondrel API <status>". The same fish code under 500 gets the generic text, as does a 302. A 200
// whose "result" is null is no data, but an empty, HTML or bare null body is unreadable.
TEST_F(DataApiTest, StatusesMapInTheirOrder) {
    struct Case {
        int status;
        const char* body;
        UiLanguage language;
        DataAnswer::Kind kind;
        const char* message;
    };
    const Case cases[] = {
        {404, "{}", UiLanguage::english, DataAnswer::Kind::no_data, ""},
        {402, R"({"errorCode":"fish_insufficient"})", UiLanguage::english, DataAnswer::Kind::failed,
         "Out of fish: this data cannot be read."},
        {403, R"({"errorCode":"fish_insufficient"})", UiLanguage::vietnamese, DataAnswer::Kind::failed,
         "Đã hết cá nên không đọc được dữ liệu này."},
        {402, R"({"errorCode":"plan_feature_required"})", UiLanguage::thai, DataAnswer::Kind::failed,
         "แพ็กเกจปัจจุบันไม่รวมข้อมูลนี้"},
        {403, R"({"errorCode":"plan_feature_required"})", UiLanguage::english, DataAnswer::Kind::failed,
         "The current plan does not include this data."},
        {402, R"({"errorCode":"other"})", UiLanguage::vietnamese, DataAnswer::Kind::failed, "Sondrel API 402"},
        {402, R"({"errorCode":5})", UiLanguage::english, DataAnswer::Kind::failed, "Sondrel API 402"},
        {403, "<html>", UiLanguage::english, DataAnswer::Kind::failed, "Sondrel API 403"},
        {500, R"({"errorCode":"fish_insufficient"})", UiLanguage::english, DataAnswer::Kind::failed,
         "Sondrel API 500"},
        {302, "", UiLanguage::english, DataAnswer::Kind::failed, "Sondrel API 302"},
        {200, R"({"result":null})", UiLanguage::english, DataAnswer::Kind::no_data, ""},
        {200, "", UiLanguage::vietnamese, DataAnswer::Kind::failed, "unreadable Sondrel data"},
        {200, "<html><body>gateway</body></html>", UiLanguage::english, DataAnswer::Kind::failed,
         "unreadable Sondrel data"},
        {200, "null", UiLanguage::english, DataAnswer::Kind::failed, "unreadable Sondrel data"},
    };
    // The one route is answered anew on each pass, so each request meets only its own case's
    // answer. Status and body are streamed into a failure to name the case.
    for (const Case& c : cases) {
        backend.answer("GET", "/api/test", FakeAnswer::json(c.status, c.body));
        const DataAnswer answer = get({}, c.language);
        EXPECT_EQ(answer.kind, c.kind) << c.status << " " << c.body;
        EXPECT_EQ(answer.message, c.message) << c.status << " " << c.body;
    }
}

// Only an object whose sole member is "result" is unwrapped, so {"result":0} gives 0. An object
// that also has "meta", one with another key, an array and a bare number all come back whole.
TEST_F(DataApiTest, OnlyASoleResultMemberIsUnwrapped) {
    struct Case {
        const char* body;
        json value;
    };
    const Case cases[] = {
        {R"({"result":[1,2]})", json::array({1, 2})},
        {R"({"result":{},"meta":{}})", json::parse(R"({"result":{},"meta":{}})")},
        {R"({"data":3})", json::parse(R"({"data":3})")},
        {R"([1,2])", json::array({1, 2})},
        {R"(7)", json(7)},
        {R"({"result":0})", json(0)},
    };
    for (const Case& c : cases) {
        backend.answer("GET", "/api/test", FakeAnswer::json(200, c.body));
        const DataAnswer answer = get();
        ASSERT_EQ(answer.kind, DataAnswer::Kind::data) << c.body;
        EXPECT_EQ(answer.value, c.value) << c.body;
    }
}

// The server closes the first answer after 12 bytes, leaving truncated JSON.
TEST_F(DataApiTest, BrokenOrTooDeepBodiesAreUnreadable) {
    FakeAnswer cut = FakeAnswer::json(200, R"({"result":{"values":[1,2,3,4,5,6,7,8,9]}})");
    cut.close_after_bytes = 12;
    backend.answer("GET", "/api/test", cut);
    EXPECT_EQ(get().message, "unreadable Sondrel data");

    // This body is well-formed but nested 200 arrays deep, and it still counts as unreadable.
    backend.answer("GET", "/api/test", FakeAnswer::json(200, std::string(200, '[') + std::string(200, ']')));
    EXPECT_EQ(get().message, "unreadable Sondrel data");
}

// The gateway answers 401 and the refresh is refused too, which yields the sign-in text rather
// than a status message.
TEST_F(DataApiTest, SignedOutAndUnreachable) {
    backend.answer("POST", "/api/v1/auth/refresh", FakeAnswer::json(401, R"({"errorCode":"invalid_token"})"));
    backend.answer("GET", "/api/test", FakeAnswer::json(401, "{}"));
    EXPECT_EQ(get({}, UiLanguage::english).message, "Sign in to your Sondrel account to use the AI Assistant.");

    // A second auth object gets a valid session set directly, so the request below goes straight
    // out. The server holds its head for 2.5 seconds, past the 1-second limit, and that reads as
    // an unreachable server.
    auto fresh = make_auth();
    FakeAnswer slow = FakeAnswer::json(200, R"({"result":1})");
    slow.delay_before_headers = std::chrono::milliseconds(2500);
    backend.answer("GET", "/api/slow", slow);
    {
        // The session expires 3600 seconds after the fake clock's current time.
        std::lock_guard lock(fresh->session_mutex);
        fresh->session = Session{"access-2", "refresh-2", json::object(), now.load() + 3600};
        // The keychain flag is set under its own lock while the session lock is still held, in
        // that order.
        std::lock_guard checked(fresh->keychain_checked_mutex);
        fresh->keychain_checked = true;
    }
    const DataAnswer late = fetch_data_api(DataApiContext{*fresh, UiLanguage::english, {}}, "GET", "/api/slow", {},
                                           std::nullopt, std::chrono::seconds(1));
    EXPECT_EQ(late.kind, DataAnswer::Kind::failed);
    EXPECT_EQ(late.message, "Cannot reach the Sondrel data server");
}

// A server that took the request and sends nothing more, before the
// answer's head or in the middle of its body, or a stop that came before
// the request went out: the request ends within about a second as stopped,
// never as an unreachable server or an unreadable answer, and the server
// sees its connection closed. A request stopped before it went out sends
// nothing, not even the refresh its token was due for. The time limit lies
// beyond the test's wait.
TEST_F(DataApiTest, AStopEndsTheRequestWhateverTheServerSent) {
    // The body's one piece breaks off inside an object and is served as JSON. The server then
    // stays silent with the connection open.
    FakeAnswer half = FakeAnswer::events({R"({"result":{"mean":)"});
    half.content_type = "application/json";
    half.then_silent = true;
    struct Case {
        const char* what;
        FakeAnswer answer;
        bool stopped_before = false;
    };
    const Case cases[] = {
        {"silent before the head", FakeAnswer::silence()},
        {"silent in the body", half},
        {"stopped before it was sent", FakeAnswer::json(200, R"({"result":1})"), true},
    };
    for (const Case& c : cases) {
        backend.answer("GET", "/api/held", c.answer);
        // The backend keeps requests, silent closes and sent chunk bytes across cases, so each
        // case compares against counts taken before it starts.
        const std::size_t sent_before = backend.requests_to("/api/held").size();
        const std::size_t closed_before = backend.closed_while_silent();
        const std::size_t bytes_before = backend.chunk_bytes_sent();
        // Here the session lasts only 30 seconds and a refresh answer is ready. Without the stop
        // being seen first, a refresh would go out; the checks below show none does.
        if (c.stopped_before) {
            sign_in(30);
            backend.answer("POST", "/api/v1/auth/refresh", testing::token_answer("access-2", "refresh-2", now + 3600));
        }
        // The flag starts set only for the stopped-before case. The context's stop check reads it
        // from the fetch thread.
        std::atomic<bool> stop = c.stopped_before;
        const DataApiContext context{*auth, UiLanguage::vietnamese, [&stop] { return stop.load(); }};
        // The limit is twice the test's wait, so within ready_within only the stop can end the
        // fetch.
        std::future<DataAnswer> fetched = std::async(std::launch::async, [&context] {
            return fetch_data_api(context, "GET", "/api/held", {}, std::nullopt, 2 * testing::kWaitLimit);
        });
        if (!c.stopped_before) {
            // The stop is raised only once the server has logged the request. For the body case,
            // it also waits until the piece has gone out, plus a pause for the client to read it.
            EXPECT_TRUE(testing::wait_until([&] { return backend.requests_to("/api/held").size() > sent_before; }));
            if (!c.answer.chunks.empty()) {
                EXPECT_TRUE(testing::wait_until([&] { return backend.chunk_bytes_sent() > bytes_before; }));
                // Time for the client to read the head and the piece.
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            }
            stop = true;
        }
        ASSERT_TRUE(testing::ready_within(fetched)) << c.what << ": the request went on after the stop";
        const DataAnswer answer = fetched.get();
        EXPECT_EQ(answer.kind, DataAnswer::Kind::failed) << c.what;
        // Every case ends as a failure carrying the stop text, whatever the server had sent.
        EXPECT_EQ(answer.message, kToolStoppedText) << c.what;
        if (c.stopped_before) {
            EXPECT_EQ(backend.requests_to("/api/held").size(), sent_before) << c.what << ": nothing is sent";
            EXPECT_TRUE(backend.requests_to("/api/v1/auth/refresh").empty()) << c.what << ": nor a refresh";
        } else {
            // The server must count exactly one more connection closed while it stayed silent.
            EXPECT_TRUE(testing::wait_until([&] { return backend.closed_while_silent() == closed_before + 1; }))
                << c.what << ": the server still holds the request";
        }
    }
}

// Bounding boxes are written with four decimals and joined by an encoded comma. Point coordinates
// use five decimals, so the integer 105 gives 105.00000. The distance 42.6 is rounded to 43. Thai
// is sent as "th", and the flag as "true". A builder's time is appended only when one is given.
TEST_F(DataApiTest, BuildersWriteTheirQueries) {
    backend.answer("GET", "/api/ocean/sst/stats", FakeAnswer::json(200, R"({"result":{"mean":28}})"));
    backend.answer("GET", "/api/ocean/fish-habitat-ca_thu/stats", FakeAnswer::json(200, R"({"result":{"mean":1}})"));
    backend.answer("GET", "/api/sondrel/species/point-summary", FakeAnswer::json(404, "{}"));
    const DataApiContext context{*auth, UiLanguage::thai, {}};

    // The layer name forms the path, and the sole "result" member comes back unwrapped.
    const DataAnswer layer = fetch_layer_stats(context, "sst", {106.1, 10.0, 107.25, 11.5}, std::nullopt);
    EXPECT_EQ(layer.value, (json{{"mean", 28}}));
    fetch_habitat_stats(context, "ca_thu", {106.1, 10.0, 107.25, 11.5}, "2025-06-10");
    // The point summary returns a value with ok() and error(). A 404, which the plain fetch
    // reports as no data, surfaces here as the error "Sondrel API 404".
    auto summary = fetch_point_summary(context, -8.5, 105, {"ca_thu", "muc_noi"}, std::nullopt, true, 42.6);
    ASSERT_FALSE(summary.ok());
    EXPECT_EQ(summary.error(), "Sondrel API 404");

    EXPECT_EQ(backend.requests_to("/api/ocean/sst/stats").at(0).target,
              "/api/ocean/sst/stats?bbox=106.1000%2C10.0000%2C107.2500%2C11.5000");
    EXPECT_EQ(backend.requests_to("/api/ocean/fish-habitat-ca_thu/stats").at(0).target,
              "/api/ocean/fish-habitat-ca_thu/stats?bbox=106.1000%2C10.0000%2C107.2500%2C11.5000&time=2025-06-10");
    EXPECT_EQ(backend.requests_to("/api/sondrel/species/point-summary").at(0).target,
              "/api/sondrel/species/point-summary?lat=-8.50000&lon=105.00000&language=th&includeEnvironment=true&"
              "speciesIds=ca_thu%2Cmuc_noi&maxNearbyKm=43");
}

}  // namespace
}  // namespace sondrel
