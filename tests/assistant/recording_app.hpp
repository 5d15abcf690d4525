// For the assistant's turn tests: an application without windows that
// keeps every event sent to the page, and an HTTP client with the gateway
// client's limits.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "dispatch/fake_app.hpp"
#include "http/http_client.hpp"

namespace sondrel::testing {

class RecordingApp : public FakeApp {
public:
    // The payloads of the assistant's events, in the order sent.
    std::vector<nlohmann::json> payloads() const {
        std::vector<nlohmann::json> found;
        for (const SentEvent& event : events()) {
            if (event.name == "assistant-event") found.push_back(nlohmann::json::parse(event.payload));
        }
        return found;
    }

    // Those of one kind.
    std::vector<nlohmann::json> events_of(std::string_view kind) const {
        std::vector<nlohmann::json> found;
        for (nlohmann::json& payload : payloads()) {
            if (payload.value("kind", "") == kind) found.push_back(std::move(payload));
        }
        return found;
    }
};

// 15 s to connect, 300 s for a whole request, as the gateway's client; a
// test that waits out a silent gateway when its fault is in gives a shorter
// limit, so that the fault fails it before CTest's time-out does.
inline std::shared_ptr<http::Client> gateway_test_client(std::chrono::seconds limit = std::chrono::seconds(300)) {
    http::ClientOptions options;
    options.connect_timeout = std::chrono::seconds(15);
    options.request_timeout = limit;
    return http::Client::create(options).value();
}

}  // namespace sondrel::testing
