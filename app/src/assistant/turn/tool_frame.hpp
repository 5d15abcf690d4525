// The frame around every tool call of the AI model: the call is read from
// the model's "function_call" item, reported to the page and into the
// message parts as it starts and ends, dispatched by name to its tool body,
// and answered to the model as a "function_call_output" item. A failed call
// never ends the turn: the model gets {"error": …} and decides what to tell
// the user, and the user's tool chip shows a short title in their language
// (an English error text meant for the model is not shown to a Vietnamese
// or Thai user). A call that the turn's cancel cut short says so on its
// chip, plainly, rather than as a failure of the service.
//
// Tool bodies sit in a table keyed by name, so tools plug in one line each
// and tests drive the frame with stand-ins. The frame applies the rules that
// belong to no single tool: at most one map-view proposal per answer, and
// the artifact and proposal cards that go into the parts and to the page.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "assistant/gateway/message_parts.hpp"
#include "assistant/tools/tool_result.hpp"
#include "assistant/turn/turn_events.hpp"
#include "sondrel_auth/ui_language.hpp"

namespace sondrel {

struct TurnContext;

// What a tool body gives the frame.
struct ToolRun {
    // Set when the call failed: the text goes to the model unchanged.
    std::optional<std::string> error;
    std::string summary;   // one line for the tool chip, in the user's language
    nlohmann::json result;  // for the model
    // A card for the answer (chart, map, proposal): added to the parts.
    std::optional<nlohmann::json> artifact_part;
    // Sent as the `artifact` event.
    std::optional<nlohmann::json> artifact_event;
    // Sent as the `map_action` event.
    std::optional<nlohmann::json> map_action_event;

    static ToolRun failure(std::string text);
    static ToolRun success(std::string summary, nlohmann::json result);
    // A tool body's result, with nothing for the page beside it.
    static ToolRun of(ToolResult result);
};

// What a tool body may use of its turn.
struct ToolCallScope {
    TurnContext* turn = nullptr;  // the stores, map context, guide, session
    MessageParts& parts;
    const TurnEvents& events;
    UiLanguage language = UiLanguage::vietnamese;
};

using ToolBody = ToolRun (*)(ToolCallScope& scope, const nlohmann::json& input);

struct ToolEntry {
    std::string_view name;
    ToolBody body;
};

// The tool that may run once per answer.
inline constexpr std::string_view kProposalTool = "propose_map_view";
inline constexpr std::string_view kOneProposalText = "only one proposal per answer: the first one is already shown";

// One function call as the model wrote it.
struct FunctionCall {
    std::string call_id;    // "" when not a string
    std::string name;       // "" when not a string
    nlohmann::json input;   // the arguments when they are a JSON object, else {}
};

FunctionCall read_function_call(const nlohmann::json& item);

// True for an object whose "type" is "function_call".
bool is_function_call(const nlohmann::json& item);

// Per turn: whether a proposal has been shown.
struct ToolFrameState {
    bool proposal_shown = false;
};

// Runs one call and gives its "function_call_output" item.
nlohmann::json run_tool_call(ToolCallScope& scope, ToolFrameState& state, std::span<const ToolEntry> tools,
                             const nlohmann::json& item);

// The chip's text for a failed call.
std::string failure_summary(std::string_view tool, std::string_view error, UiLanguage language);

}  // namespace sondrel
