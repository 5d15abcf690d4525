// What the fake gateway streams in the assistant's turn tests: the path it
// answers on, a text delta, and the event that completes an answer.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "support/fake_backend.hpp"

namespace sondrel::testing {

inline constexpr const char* kResponses = "/api/v1/ai/responses";

inline std::string delta(const std::string& text) {
    return sse_event(nlohmann::json{{"type", "response.output_text.delta"}, {"delta", text}}.dump());
}

inline const std::string kCompleted = sse_event(R"({"type":"response.completed","response":{"model":"m"}})");

}  // namespace sondrel::testing
