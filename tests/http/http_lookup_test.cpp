// A request while its host name is still being looked up, with a real name
// server that takes the queries and answers none (the common case on a
// boat whose link has just dropped): giving the request up ends it then
// too, and a lookup that fails still fails the request as before.
#include "http/http_request.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "support/silent_name_server.hpp"
#include "support/wait_until.hpp"

namespace sondrel::testing {
namespace {

using namespace std::chrono_literals;
using http::FailureKind;
using http::new_http_request;
using Clock = std::chrono::steady_clock;

constexpr const char* kHost = "backend.sondrel-test.invalid";

// Each lookup waits 4 s for each of 2 attempts: libcurl, left to wait for
// its resolver thread, ends the request after 8 s, wherever it was given
// up. A stop check after 0.5 s, or a time limit of 1 s, ends it within 3 s.
TEST(HttpLookup, AStopCheckOrATimeLimitEndsARequestWhoseNameServerIsSilent) {
    SilentNameServer server;
    if (!server.failure().empty()) GTEST_SKIP() << server.failure();
    const std::size_t threads_before = thread_count();

    http::ClientOptions options;
    options.connect_timeout = 20s;  // longer than any lookup here: not what ends it
    options.request_timeout = 20s;
    auto client = http::Client::create(options).value();

    struct Case {
        const char* what;
        std::optional<std::chrono::milliseconds> stop_after;
        std::optional<std::chrono::milliseconds> time_limit;
        FailureKind kind;
    };
    const std::vector<Case> cases = {
        {"a stop check that holds after 0.5 s", 500ms, std::nullopt, FailureKind::stopped},
        {"a time limit of 1 s", std::nullopt, 1s, FailureKind::timeout},
    };
    struct Ended {
        http::Outcome outcome;
        Clock::duration after;
        std::size_t queries;  // that reached the server by then
    };
    std::vector<Ended> ended;
    std::optional<http::Outcome> after_the_answer;

    const std::string refused = in_name_server_namespace(server, "options timeout:4 attempts:2", [&] {
        for (const Case& c : cases) {
            const Clock::time_point started = Clock::now();
            http::RequestBuilder request = new_http_request(client, "GET", std::string("http://") + kHost + "/");
            if (c.stop_after) request.stop_when([&] { return Clock::now() - started >= *c.stop_after; });
            if (c.time_limit) request.timeout(*c.time_limit);
            http::Outcome outcome = request.send();
            ended.push_back(Ended{std::move(outcome), Clock::now() - started, server.queries_for(kHost)});
        }
        // The lookups left behind end now, and a new one fails at once.
        server.answer_no_such_name();
        after_the_answer = new_http_request(client, "GET", std::string("http://") + kHost + "/").send();
    });
    if (!refused.empty()) GTEST_SKIP() << refused;

    std::size_t queries_before = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const Ended& e = ended[i];
        EXPECT_GT(e.queries, queries_before) << c.what << ": the name server saw no query, so no lookup was under way";
        queries_before = e.queries;
        ASSERT_FALSE(e.outcome.ok()) << c.what;
        EXPECT_EQ(e.outcome.failure().kind, c.kind) << c.what << ": " << e.outcome.failure().text;
        EXPECT_LT(e.after, 3s) << c.what << ": the request waited for the lookup";
    }
    ASSERT_TRUE(after_the_answer.has_value());
    ASSERT_FALSE(after_the_answer->ok());
    EXPECT_EQ(after_the_answer->failure().kind, FailureKind::connection) << after_the_answer->failure().text;

    // Nothing of a lookup outlives the test (its thread, its namespace).
    EXPECT_TRUE(wait_until([&] { return thread_count() == threads_before; }))
        << "a lookup left to finish still runs after its name server answered";
}

}  // namespace
}  // namespace sondrel::testing
