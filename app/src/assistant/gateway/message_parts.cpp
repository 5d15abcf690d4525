/*
 * Builds the list of answer parts as pieces arrive: text and thinking pieces join the last part
 * when it has their type, while artifacts always start a new part. thinking_started is the shared
 * state: set when a thinking part begins, and cleared when another kind of part closes it and
 * writes how long it lasted.
 */
#include "assistant/gateway/message_parts.hpp"

#include <string>
#include <utility>

namespace sondrel {

namespace {

bool has_type(const nlohmann::json& part, std::string_view type) {
    if (!part.is_object()) return false;
    const auto found = part.find("type");
    return found != part.end() && found->is_string() && found->get_ref<const std::string&>() == type;
}

}  // namespace

void append_delta(MessageParts& parts, std::string_view type, std::string_view delta) {
    // The empty check comes first, so an empty text piece does not close a thinking part.
    if (delta.empty()) return;
    if (type != "thinking") finish_thinking_part(parts);
    std::vector<nlohmann::json>& list = parts.parts;
    if (!list.empty() && has_type(list.back(), type)) {
        // A part that lacks "text", or holds a non-string there, gets an empty string before the
        // piece is appended.
        nlohmann::json& text = list.back()["text"];
        if (!text.is_string()) text = "";
        text.get_ref<std::string&>().append(delta);
        return;
    }
    // The start is set only when a new thinking part begins; joining an open one keeps its first
    // start.
    if (type == "thinking") parts.thinking_started = std::chrono::steady_clock::now();
    list.push_back({{"type", type}, {"text", delta}});
}

void finish_thinking_part(MessageParts& parts, std::chrono::steady_clock::time_point now) {
    if (!parts.thinking_started) return;
    const auto started = *parts.thinking_started;
    parts.thinking_started.reset();
    // Searched from the end, so only the latest thinking part gets "ms": one started 1500 ms
    // before `now` gets 1500.
    for (auto part = parts.parts.rbegin(); part != parts.parts.rend(); ++part) {
        if (!has_type(*part, "thinking")) continue;
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - started).count();
        (*part)["ms"] = static_cast<std::uint64_t>(elapsed < 0 ? 0 : elapsed);
        return;
    }
}

void add_artifact_part(MessageParts& parts, nlohmann::json artifact) {
    finish_thinking_part(parts);
    parts.parts.push_back({{"artifact", std::move(artifact)}, {"type", "artifact"}});
}

}  // namespace sondrel
