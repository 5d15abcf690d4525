// The "assistant-event" events one turn sends while it runs: answer and
// reasoning pieces, tool calls starting and ending, charts, maps and map
// actions, and the fish charged. Each carries the turn's request id; a
// delivery that fails is dropped (the stored answer is the full record).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace sondrel::webview {
class App;
}

namespace sondrel {

struct TurnEvents {
    webview::App* app = nullptr;  // none: events go nowhere (benchmarks)
    std::string request_id;

    void text_delta(std::string_view text) const;
    void thinking_delta(std::string_view text) const;
    void tool_start(std::string_view id, std::string_view name, const nlohmann::json& input) const;
    void tool_end(std::string_view id, std::string_view name, bool ok, std::string_view summary) const;
    void artifact(const nlohmann::json& artifact) const;
    void map_action(const nlohmann::json& action) const;
    void spots_changed() const;
    void fish(double charged, std::optional<double> balance) const;
};

}  // namespace sondrel
