// The loop of one assistant turn: up to eight gateway requests, each sent
// with everything so far (context, history, question, and the output items
// and tool results of the requests before), with the model's tool calls run
// in between. The loop keeps the turn's sums (fish charged and balance,
// token usage, model, stop reason) and decides how the turn ends: normally
// (an answer without tool calls, or the eighth request's calls run), as
// cancelled (the flag seen while reading or after a request's tools), or
// failed (a gateway request failed; what was received stays in the parts).
//
// The gateway request itself is handed in, so the loop is driven by the real
// gateway over HTTP in a turn and by stand-in answers in tests.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "assistant/gateway/gateway_stream.hpp"
#include "assistant/turn/tool_frame.hpp"
#include "assistant/turn/running_requests.hpp"

namespace sondrel {

inline constexpr int kMaxGatewayRequests = 8;

struct TurnEnd {
    std::optional<double> fish_charged;  // summed, rounded to 2 decimals
    std::optional<double> fish_balance;  // the last reported
    TokenUsage usage;
    std::optional<std::string> model;
    std::optional<std::string> stop_reason;
    bool cancelled = false;
    // Set when the turn failed.
    std::optional<GatewayFailure> failure;
};

// One gateway request with the given body, read to its result.
using GatewayExchange = std::function<GatewayResult(const nlohmann::json& body)>;

struct TurnLoop {
    ToolCallScope& scope;
    const CancelFlag& cancel;
    std::span<const ToolEntry> tools;
    GatewayExchange gateway;
    std::vector<nlohmann::json> input;  // grows by output items and tool results
    nlohmann::json tool_list;           // as sent to the gateway
    std::string turn_id;
};

TurnEnd run_turn_loop(TurnLoop& loop);

// The body of one gateway request; the keys come out in byte order.
nlohmann::json gateway_request_body(const std::vector<nlohmann::json>& input, const nlohmann::json& tool_list,
                                    const std::string& turn_id);

}  // namespace sondrel
