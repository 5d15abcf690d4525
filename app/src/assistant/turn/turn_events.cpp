/*
 * Forwards each TurnEvents call to emit_assistant_event as one event body tagged with the turn's
 * request id. Every method goes through send, so with no app set they all do nothing.
 */
#include "assistant/turn/turn_events.hpp"

#include "assistant/turn/assistant_event.hpp"
#include "webview/app.hpp"

namespace sondrel {

namespace {

void send(const TurnEvents& events, AssistantEventBody body) {
    if (events.app == nullptr) return;
    emit_assistant_event(*events.app, AssistantEvent{events.request_id, std::move(body)});
}

// JSON payloads are copied into nlohmann::ordered_json for the event bodies; the copy keeps the
// iteration order of the source object, and nlohmann::json iterates its keys sorted.
nlohmann::ordered_json ordered(const nlohmann::json& value) { return nlohmann::ordered_json(value); }

}  // namespace

void TurnEvents::text_delta(std::string_view text) const { send(*this, assistant_events::TextDelta{text}); }

void TurnEvents::thinking_delta(std::string_view text) const { send(*this, assistant_events::ThinkingDelta{text}); }

void TurnEvents::tool_start(std::string_view id, std::string_view name, const nlohmann::json& input) const {
    send(*this, assistant_events::ToolStart{id, name, ordered(input)});
}

void TurnEvents::tool_end(std::string_view id, std::string_view name, bool ok, std::string_view summary) const {
    send(*this, assistant_events::ToolEnd{id, name, ok, summary});
}

void TurnEvents::artifact(const nlohmann::json& artifact) const {
    send(*this, assistant_events::Artifact{ordered(artifact)});
}

void TurnEvents::map_action(const nlohmann::json& action) const {
    send(*this, assistant_events::MapAction{ordered(action)});
}

void TurnEvents::spots_changed() const { send(*this, assistant_events::SpotsChanged{}); }

// The charged amount is always sent; the balance may be absent.
void TurnEvents::fish(double charged, std::optional<double> balance) const {
    send(*this, assistant_events::Fish{charged, balance});
}

}  // namespace sondrel
