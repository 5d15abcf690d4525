// Connections kept by a client's idle easy handles: reused by whichever
// thread sends next, never used by two requests at once, and carrying
// nothing of one request's settings into the next.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "http/easy_pool.hpp"
#include "http/http_request.hpp"
#include "http_test_support.hpp"
#include "support/wait_until.hpp"

namespace sondrel::testing {
namespace {

using http::FailureKind;
using http::new_http_request;

// Runs against a fake backend that keeps idle connections open, once plain and once over TLS, and
// tells reuse from new connections by the count of connections the backend saw. Requests made one
// after another from fresh threads must share one connection. Requests that overlap must each take
// their own, and a second wave must reuse them. On a single thread, a handle given back must carry
// no method, header, body, limit or callback into the next request. The pool keeps at most its
// bound of idle handles and lends the last one given back first.
class ConnectionPool : public ::testing::TestWithParam<bool> {
protected:
    // The parallel test asks for two more workers than it has threads; the other tests keep the
    // default.
    FakeBackendOptions backend_options(std::size_t workers = 0) const {
        // A connection waits idle while the other requests are slow to start
        // (TLS handshakes on a loaded machine).
        FakeBackendOptions options =
            keeping_idle_connections(GetParam() ? FakeBackendOptions::with_tls() : FakeBackendOptions::plain());
        options.workers = workers;
        return options;
    }
};

// Each thread is joined before the next starts, so no two requests overlap. Three rounds of two
// give six requests, and all six must use the connection the first one opened.
TEST_P(ConnectionPool, RequestsOneAfterAnotherFromTwoThreadsShareOneConnection) {
    FakeBackend backend(backend_options());
    backend.answer("GET", "/r", FakeAnswer::json(200, "{}"));
    auto client = client_for(backend);
    for (int round = 0; round < 3; ++round) {
        for (const char* who : {"first", "second"}) {
            bool answered = false;
            // `answered` is written on the thread and read only after join(), so it needs no lock.
            std::thread([&] { answered = new_http_request(client, "GET", backend.base_url() + "/r").send().ok(); }).join();
            EXPECT_TRUE(answered) << who << " thread, round " << round;
        }
    }
    EXPECT_EQ(backend.requests().size(), 6U);
    EXPECT_EQ(backend.connection_count(), 1U);
}

// Every request holds its answer's head until all of them have one, so all
// run at once: each needs a connection of its own. The second wave finds
// those connections idle and opens none.
TEST_P(ConnectionPool, ParallelRequestsEachHaveTheirOwnConnection) {
    constexpr int kThreads = 6;
    FakeBackend backend(backend_options(kThreads + 2));
    backend.on("GET", "/who", [](const RecordedRequest& request) { return FakeAnswer::json(200, request.target); });
    auto client = client_for(backend);

    for (int wave = 0; wave < 2; ++wave) {
        std::mutex mutex;
        std::condition_variable all_heads;
        int heads = 0;
        std::vector<std::string> bodies(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                http::Outcome outcome =
                    new_http_request(client, "GET", backend.base_url() + "/who?t=" + std::to_string(t))
                        .on_head([&](const http::ResponseHead&) {
                            std::unique_lock lock(mutex);
                            if (++heads == kThreads) all_heads.notify_all();
                            // Bounded, so that a lost request fails the test rather than hang it.
                            EXPECT_TRUE(notified_within(all_heads, lock, [&] { return heads == kThreads; }))
                                << "a request waited for the others' answers to begin";
                            return true;
                        })
                        .send();
                if (outcome.ok()) bodies[static_cast<std::size_t>(t)] = outcome.response().body;
            });
        }
        for (std::thread& thread : threads) thread.join();
        for (int t = 0; t < kThreads; ++t) {
            EXPECT_EQ(bodies[static_cast<std::size_t>(t)], "/who?t=" + std::to_string(t)) << "wave " << wave;
        }
        EXPECT_EQ(heads, kThreads);
        // The count stays at six after the second wave: its requests found the first wave's
        // connections idle.
        EXPECT_EQ(backend.connection_count(), static_cast<std::size_t>(kThreads)) << "wave " << wave;
    }
    EXPECT_EQ(backend.requests().size(), 2U * kThreads);
}

// GetParam() is false for the plain backend and true for TLS.
INSTANTIATE_TEST_SUITE_P(PlainAndTls, ConnectionPool, ::testing::Bool());

// One thread, so every request gets the handle the one before gave back.
TEST(ConnectionPoolHandles, ARequestCarriesNothingOfTheOneBefore) {
    FakeBackend backend;
    backend.answer("DELETE", "/x", FakeAnswer::json(200, "{}"));
    backend.answer("HEAD", "/x", FakeAnswer::json(200, "{}"));
    backend.answer("GET", "/x", FakeAnswer::json(200, R"({"fish":3})"));
    backend.answer("GET", "/s", FakeAnswer::events({"one", "two", "three"}, std::chrono::milliseconds(20)));
    http::ClientOptions options;
    options.user_agent = "Halvoria/0.4.8";
    auto client = client_for(backend, options);

    // This first request sets everything a handle could keep: a bearer token, a custom header, a
    // JSON body, a stall timeout and a one-byte body limit.
    ASSERT_TRUE(new_http_request(client, "DELETE", backend.base_url() + "/x")
                    .bearer_auth("secret-token")
                    .header("x-turn-id", "t1")
                    .json_body(nlohmann::json{{"a", 1}})
                    .stall_timeout(std::chrono::seconds(1))
                    .max_body_bytes(1)
                    .send()
                    .ok());
    // on_body returning false stops the streamed body. The outcome is still ok, with the stop
    // recorded as its body failure.
    http::Outcome stopped = new_http_request(client, "GET", backend.base_url() + "/s")
                                .on_body([](std::string_view) { return false; })
                                .send();
    ASSERT_TRUE(stopped.ok());
    ASSERT_TRUE(stopped.response().body_failure.has_value());
    EXPECT_EQ(stopped.response().body_failure->kind, FailureKind::stopped);
    ASSERT_TRUE(new_http_request(client, "HEAD", backend.base_url() + "/x").send().ok());

    // This request would show anything left behind: the one-byte limit would cut its eleven-byte
    // body, and the earlier stop callback would leave a body failure.
    http::Outcome plain = new_http_request(client, "GET", backend.base_url() + "/x").send();
    ASSERT_TRUE(plain.ok()) << plain.failure().text;
    EXPECT_EQ(plain.response().body, R"({"fish":3})");
    EXPECT_FALSE(plain.response().body_failure.has_value());
    // The backend must see a bare GET, with only the client-wide User-Agent carried over.
    const RecordedRequest seen = backend.requests().back();
    EXPECT_EQ(seen.method, "GET");
    EXPECT_TRUE(seen.body.empty());
    EXPECT_EQ(seen.header("Authorization"), nullptr);
    EXPECT_EQ(seen.header("x-turn-id"), nullptr);
    EXPECT_EQ(seen.header("Content-Type"), nullptr);
    EXPECT_EQ(*seen.header("User-Agent"), "Halvoria/0.4.8");
}

// With a bound of three, five leases at once all get a handle. When they are given back, only
// three stay idle.
TEST(ConnectionPoolHandles, AtMostTheBoundWaitIdle) {
    http::EasyPool pool(3);
    {
        std::vector<http::EasyPool::Lease> leases;
        for (int i = 0; i < 5; ++i) {
            leases.push_back(pool.lend());
            ASSERT_NE(leases.back().get(), nullptr);
        }
        EXPECT_EQ(pool.idle_count(), 0U);
    }
    EXPECT_EQ(pool.idle_count(), 3U);
    CURL* last_given_back = nullptr;
    {
        // This lease takes one of the three idle handles, leaving two. It gives the handle back at
        // the end of the block.
        const http::EasyPool::Lease again = pool.lend();
        EXPECT_EQ(pool.idle_count(), 2U);
        last_given_back = again.get();
    }
    const http::EasyPool::Lease same = pool.lend();
    EXPECT_EQ(same.get(), last_given_back);
}

}  // namespace
}  // namespace sondrel::testing
