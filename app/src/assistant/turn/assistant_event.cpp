/*
 * Builds the ordered JSON payload for each AssistantEvent and sends it to the page. BodyWriter is
 * visited over the event's body variant. Each of its overloads first calls head(), which writes
 * "kind" and a null "request_id" so those two keys take the leading positions, and then adds the
 * kind's own keys. assistant_event_payload then overwrites the request id placeholder.
 * emit_assistant_event builds and sends in one guarded step.
 */
#include "assistant/turn/assistant_event.hpp"

#include "assistant/tools/tool_numbers.hpp"

namespace sondrel {
namespace {

using nlohmann::ordered_json;
namespace ev = assistant_events;

// An absent text becomes JSON null rather than a missing key, so a billing payload always carries
// "feature".
ordered_json text_or_null(std::optional<std::string_view> text) {
    if (!text) return nullptr;
    // The payload keeps its own std::string, because the view is only borrowed for the length of
    // the send.
    return std::string(*text);
}

// The kind's name and its own keys, in their order.
struct BodyWriter {
    // Only a reference to the caller's payload, so a writer lives no longer than the std::visit
    // call that uses it.
    ordered_json& out;

    void operator()(const ev::Conversation& e) const {
        head("conversation");
        out["conversation_id"] = e.conversation_id;
        out["title"] = e.title;
    }
    void operator()(const ev::ThinkingDelta& e) const {
        head("thinking_delta");
        out["text"] = e.text;
    }
    void operator()(const ev::TextDelta& e) const {
        head("text_delta");
        out["text"] = e.text;
    }
    void operator()(const ev::ToolStart& e) const {
        head("tool_start");
        out["id"] = e.id;
        out["name"] = e.name;
        out["input"] = e.input;
    }
    void operator()(const ev::ToolEnd& e) const {
        head("tool_end");
        out["id"] = e.id;
        out["name"] = e.name;
        out["ok"] = e.ok;
        out["summary"] = e.summary;
    }
    void operator()(const ev::Artifact& e) const {
        head("artifact");
        out["artifact"] = e.artifact;
    }
    void operator()(const ev::MapAction& e) const {
        head("map_action");
        out["action"] = e.action;
    }
    void operator()(const ev::SpotsChanged&) const { head("spots_changed"); }
    void operator()(const ev::Fish& e) const {
        head("fish");
        out["fish_charged"] = number_or_null(e.fish_charged);
        out["fish_balance"] = number_or_null(e.fish_balance);
    }
    void operator()(const ev::Billing& e) const {
        head("billing");
        out["code"] = e.code;
        out["feature"] = text_or_null(e.feature);
        out["fish_balance"] = number_or_null(e.fish_balance);
    }

    // "kind" first, then "request_id" (its value is set by the caller).
    void head(const char* kind) const {
        out["kind"] = kind;
        // A placeholder that reserves the second position. Later assignment to an existing key of
        // an ordered_json keeps that key where it is.
        out["request_id"] = nullptr;
    }
};

}  // namespace

ordered_json assistant_event_payload(const AssistantEvent& event) {
    ordered_json payload = ordered_json::object();
    // The overload is chosen by the alternative the variant holds. For a TextDelta this yields
    // kind, request_id and text, in that order.
    std::visit(BodyWriter{payload}, event.body);
    // This replaces the null placeholder in place. For example, request "r1" with a TextDelta
    // gives {"kind":"text_delta","request_id":"r1","text":...}.
    payload["request_id"] = event.request_id;
    return payload;
}

void emit_assistant_event(webview::App& app, const AssistantEvent& event) noexcept {
    // The try also covers building the payload. An exception from JSON or from allocation is
    // therefore dropped too, instead of escaping a noexcept function and terminating the program.
    try {
        app.emit_ordered(kAssistantEventName, assistant_event_payload(event));
    } catch (...) {
        // The page misses this event; the turn carries on.
    }
}

}  // namespace sondrel
