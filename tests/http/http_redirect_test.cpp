// Redirects: off unless asked for, and when followed, each hop checked and
// the bearer token kept to the first origin.
#include "http/http_request.hpp"

#include <gtest/gtest.h>

#include "http_test_support.hpp"

namespace sondrel::testing {
namespace {

using http::HopAction;
using http::HopDecision;
using http::new_http_request;
using http::RedirectPolicy;
using http::UrlParts;

// Checks what the client does with a 3xx whose Location header comes from redirect_to. Without a
// RedirectPolicy, the redirect is the answer. With one, each hop's from and to URLs go to the
// policy's check, which can follow, answer with the redirect or refuse with a text, and the
// policy's count caps the hops followed. Further tests cover three rules: a bearer token is
// dropped when a hop leaves the first origin, the method and body follow the redirect status, and
// one time limit covers the whole chain.
FakeAnswer redirect_to(int status, const std::string& location) {
    FakeAnswer answer = FakeAnswer::json(status, R"({"moved":true})");
    answer.headers = {{"Location", location}};
    return answer;
}

// The second HopDecision field is the refusal text, left empty because every hop is followed.
RedirectPolicy follow_all(int hops) {
    return {hops, [](const UrlParts&, const UrlParts&) { return HopDecision{HopAction::follow, {}}; }};
}

TEST(HttpRedirect, NotFollowedByDefault) {
    FakeBackend backend;
    backend.answer("GET", "/old", redirect_to(302, "/new"));
    auto client = client_for(backend);
    // Without a policy, the 302 comes back as it is, with its Location and body, and /new is never
    // requested.
    http::Outcome outcome = new_http_request(client, "GET", backend.base_url() + "/old").send();
    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(outcome.response().status(), 302);
    EXPECT_EQ(*outcome.response().head.find_header("Location"), "/new");
    EXPECT_EQ(outcome.response().body, R"({"moved":true})");
    EXPECT_TRUE(backend.requests_to("/new").empty());
}

TEST(HttpRedirect, FollowedHopsAreCheckedAndCounted) {
    FakeBackend backend;
    backend.answer("GET", "/a", redirect_to(301, "/b"));
    // The first hop's Location is relative and this one is absolute. The check sees both as full
    // URLs, as the expected list shows.
    backend.answer("GET", "/b", redirect_to(307, backend.base_url() + "/c"));
    backend.answer("GET", "/c", FakeAnswer::json(200, R"({"at":"c"})"));
    auto client = client_for(backend);
    std::vector<std::string> checked;
    RedirectPolicy policy{5, [&](const UrlParts& from, const UrlParts& to) {
                              checked.push_back(from.text + " -> " + to.text);
                              return HopDecision{HopAction::follow, {}};
                          }};
    http::Outcome outcome = new_http_request(client, "GET", backend.base_url() + "/a").redirects(policy).send();
    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(outcome.response().status(), 200);
    EXPECT_EQ(outcome.response().body, R"({"at":"c"})");
    // head.url is the URL of the last hop, not the one asked for.
    EXPECT_EQ(outcome.response().head.url, backend.base_url() + "/c");
    const std::string base = backend.base_url();
    EXPECT_EQ(checked, (std::vector<std::string>{base + "/a -> " + base + "/b", base + "/b -> " + base + "/c"}));

    // One hop allowed: the second 3xx is the answer.
    http::Outcome limited = new_http_request(client, "GET", base + "/a").redirects(follow_all(1)).send();
    ASSERT_TRUE(limited.ok());
    EXPECT_EQ(limited.response().status(), 307);
    EXPECT_EQ(limited.response().body, R"({"moved":true})");
}

TEST(HttpRedirect, CheckCanAnswerWithTheRedirectOrRefuseIt) {
    FakeBackend backend;
    // The second backend is at another origin, so a redirect to it crosses origins.
    FakeBackend elsewhere;
    backend.answer("GET", "/away", redirect_to(302, elsewhere.base_url() + "/x"));
    auto client = client_for(backend);
    http::Outcome answered =
        new_http_request(client, "GET", backend.base_url() + "/away")
            .redirects({3, [](const UrlParts&, const UrlParts&) { return HopDecision{HopAction::answer, {}}; }})
            .send();
    ASSERT_TRUE(answered.ok());
    EXPECT_EQ(answered.response().status(), 302);

    http::Outcome refused = new_http_request(client, "GET", backend.base_url() + "/away")
                                .redirects({3, [](const UrlParts&, const UrlParts& to) {
                                                return HopDecision{HopAction::refuse, "refused " + to.scheme};
                                            }})
                                .send();
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.failure().text, "refused http");
    EXPECT_TRUE(elsewhere.requests().empty());
}

TEST(HttpRedirect, BearerTokenStaysWithTheFirstOrigin) {
    FakeBackend backend;
    FakeBackend elsewhere;
    backend.answer("GET", "/same", redirect_to(302, "/landing"));
    backend.answer("GET", "/away", redirect_to(302, elsewhere.base_url() + "/landing"));
    auto client = client_for(backend);
    for (const char* path : {"/same", "/away"}) {
        http::Outcome outcome = new_http_request(client, "GET", backend.base_url() + path)
                                    .bearer_auth("secret")
                                    .header("x-other", "kept")
                                    .redirects(follow_all(3))
                                    .send();
        ASSERT_TRUE(outcome.ok()) << path;
    }
    // The relative hop stays on the first origin and keeps the Authorization header. The hop to
    // the other backend drops it but keeps x-other.
    const RecordedRequest same = backend.requests_to("/landing").at(0);
    EXPECT_EQ(*same.header("Authorization"), "Bearer secret");
    const RecordedRequest away = elsewhere.requests_to("/landing").at(0);
    EXPECT_EQ(away.header("Authorization"), nullptr);
    EXPECT_EQ(*away.header("x-other"), "kept");
}

TEST(HttpRedirect, MethodAndBodyFollowTheStatus) {
    FakeBackend backend;
    backend.answer("POST", "/see-other", redirect_to(303, "/target"));
    backend.answer("POST", "/temporary", redirect_to(307, "/target"));
    backend.answer("POST", "/found", redirect_to(302, "/target"));
    auto client = client_for(backend);
    for (const char* path : {"/see-other", "/temporary", "/found"}) {
        ASSERT_TRUE(new_http_request(client, "POST", backend.base_url() + path)
                        .json_body({{"k", 1}})
                        .redirects(follow_all(1))
                        .send()
                        .ok());
    }
    // The hops are recorded in loop order: 303, then 307, then 302.
    const std::vector<RecordedRequest> hops = backend.requests_to("/target");
    ASSERT_EQ(hops.size(), 3U);
    // After a 303 the POST becomes a GET with no body or Content-Type. A 307 resends the POST and
    // its body. A 302 also turns the POST into a GET.
    EXPECT_EQ(hops[0].method, "GET");
    EXPECT_TRUE(hops[0].body.empty());
    EXPECT_EQ(hops[0].header("Content-Type"), nullptr);
    EXPECT_EQ(hops[1].method, "POST");
    EXPECT_EQ(hops[1].body, R"({"k":1})");
    EXPECT_EQ(hops[2].method, "GET");
}

TEST(HttpRedirect, TimeLimitCoversAllHops) {
    FakeBackend backend;
    FakeAnswer slow_redirect = redirect_to(302, "/slow");
    // Each answer waits 300 ms before its headers. One hop fits within the 450 ms limit, but two
    // take about 600 ms, so a timeout shows that the limit spans every hop.
    slow_redirect.delay_before_headers = std::chrono::milliseconds(300);
    backend.answer("GET", "/first", slow_redirect);
    FakeAnswer slow = FakeAnswer::json(200, "{}");
    slow.delay_before_headers = std::chrono::milliseconds(300);
    backend.answer("GET", "/slow", slow);
    auto client = client_for(backend);
    http::Outcome outcome = new_http_request(client, "GET", backend.base_url() + "/first")
                                .timeout(std::chrono::milliseconds(450))
                                .redirects(follow_all(2))
                                .send();
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.failure().kind, http::FailureKind::timeout);
}

}  // namespace
}  // namespace sondrel::testing
