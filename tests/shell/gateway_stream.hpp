// What the stand-in AI gateway sends in the window tests: a tool call, the
// end of an answer, and an answer that comes in numbered pieces for long
// enough to be stopped or seen going on.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/fake_backend.hpp"

namespace sondrel::testing {

inline std::string tool_call(int index, const std::string& name, const nlohmann::json& arguments) {
    return sse_event(nlohmann::json{{"type", "response.output_item.done"},
                                    {"output_index", index},
                                    {"item",
                                     {{"type", "function_call"},
                                      {"call_id", "call-" + std::to_string(index)},
                                      {"name", name},
                                      {"arguments", arguments.dump()}}}}
                         .dump());
}

inline std::string completed() { return sse_event(R"({"type":"response.completed","response":{"model":"m"}})"); }

// Three hundred pieces "word 1. ", "word 2. " … `pause` apart. The program
// sees a Stop when the next piece comes: a pause of most of a second gives
// the skipper time to send a follow-up while the stopped answer ends.
inline FakeAnswer streamed_for_long(const std::string& word, std::chrono::milliseconds pause) {
    std::vector<std::string> events;
    for (int i = 1; i <= 300; ++i) {
        events.push_back(sse_event(
            nlohmann::json{{"type", "response.output_text.delta"}, {"delta", word + " " + std::to_string(i) + ". "}}
                .dump()));
    }
    events.push_back(completed());
    return FakeAnswer::events(events, pause);
}

}  // namespace sondrel::testing
