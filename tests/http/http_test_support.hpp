// Clients for the HTTP layer's tests: pointed at a fake backend, with the
// fake's certificate trusted when it speaks TLS; and the fake's options for
// a test that counts its connections.
#pragma once

#include <chrono>
#include <memory>

#include <gtest/gtest.h>

#include "http/http_client.hpp"
#include "support/fake_backend.hpp"
#include "support/wait_until.hpp"

namespace sondrel::testing {

inline std::shared_ptr<http::Client> client_for(const FakeBackend& backend, http::ClientOptions options = {}) {
    if (options.connect_timeout.count() == 0) options.connect_timeout = std::chrono::seconds(5);
    if (options.request_timeout.count() == 0) options.request_timeout = std::chrono::seconds(10);
    options.ca_file = backend.ca_file();
    Result<std::shared_ptr<http::Client>> client = http::Client::create(std::move(options));
    EXPECT_TRUE(client.ok()) << (client.ok() ? "" : client.error());
    return client.ok() ? *client : nullptr;
}

// Options for a fake whose connections the test counts: an idle connection
// stays open as long as any wait of a test may last, so that the count shows
// the client's reuse and not the fake closing connections between requests
// slowed by a loaded machine. The client must go before the fake (it closes
// its connections), or stopping the fake waits out that limit.
inline FakeBackendOptions keeping_idle_connections(FakeBackendOptions options) {
    options.idle_connection_limit = kWaitLimit;
    return options;
}

}  // namespace sondrel::testing
