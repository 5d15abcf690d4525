// Clients for the HTTP layer's tests: pointed at a fake backend, with the
// fake's certificate trusted when it speaks TLS.
#pragma once

#include <chrono>
#include <memory>

#include <gtest/gtest.h>

#include "http/http_client.hpp"
#include "support/fake_backend.hpp"

namespace sondrel::testing {

inline std::shared_ptr<http::Client> client_for(const FakeBackend& backend, http::ClientOptions options = {}) {
    if (options.connect_timeout.count() == 0) options.connect_timeout = std::chrono::seconds(5);
    if (options.request_timeout.count() == 0) options.request_timeout = std::chrono::seconds(10);
    options.ca_file = backend.ca_file();
    Result<std::shared_ptr<http::Client>> client = http::Client::create(std::move(options));
    EXPECT_TRUE(client.ok()) << (client.ok() ? "" : client.error());
    return client.ok() ? *client : nullptr;
}

}  // namespace sondrel::testing
