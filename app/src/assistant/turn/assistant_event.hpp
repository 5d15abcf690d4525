// The one event of the assistant, "assistant-event": how the page follows a
// turn while `assistant_chat` works on it (the conversation the question
// went into, pieces of reasoning and answer, tool calls, charts and map
// moves, changes of the spot book, fish charged, a billing refusal).
//
// Each payload is one JSON object whose keys come in a fixed order: "kind",
// "request_id", then the kind's own keys. Sending never fails towards the
// turn: the page may miss an event, but the stored conversation and the
// command's answer remain the complete record.
#pragma once

#include <optional>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "webview/app.hpp"

namespace sondrel {

inline constexpr std::string_view kAssistantEventName = "assistant-event";

namespace assistant_events {

// Texts are borrowed for the length of the send.
struct Conversation {
    std::string_view conversation_id;
    std::string_view title;
};
struct ThinkingDelta {
    std::string_view text;
};
struct TextDelta {
    std::string_view text;
};
struct ToolStart {
    std::string_view id;
    std::string_view name;
    nlohmann::ordered_json input;  // the call's arguments
};
struct ToolEnd {
    std::string_view id;
    std::string_view name;
    bool ok = false;
    std::string_view summary;  // one line for the tool chip
};
struct Artifact {
    nlohmann::ordered_json artifact;  // the chart or map to draw in the chat
};
struct MapAction {
    nlohmann::ordered_json action;  // what the main map is to do
};
struct SpotsChanged {};
struct Fish {
    double fish_charged = 0.0;            // by the turn so far
    std::optional<double> fish_balance;   // the balance last reported
};
struct Billing {
    std::string_view code;  // "fish_insufficient" or "plan_feature_required"
    std::optional<std::string_view> feature;
    std::optional<double> fish_balance;
};

}  // namespace assistant_events

using AssistantEventBody =
    std::variant<assistant_events::Conversation, assistant_events::ThinkingDelta, assistant_events::TextDelta,
                 assistant_events::ToolStart, assistant_events::ToolEnd, assistant_events::Artifact,
                 assistant_events::MapAction, assistant_events::SpotsChanged, assistant_events::Fish,
                 assistant_events::Billing>;

struct AssistantEvent {
    std::string_view request_id;  // the requestId of the turn's ChatRequest
    AssistantEventBody body;
};

// The payload, keys in their order. A number that is not finite, and an
// absent optional value, are written as null.
nlohmann::ordered_json assistant_event_payload(const AssistantEvent& event);

// Sends the event to every page listening. A failure (or exception) of the
// delivery is dropped: nothing is reported, logged or retried.
void emit_assistant_event(webview::App& app, const AssistantEvent& event) noexcept;

}  // namespace sondrel
