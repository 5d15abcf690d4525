// The server's answers are read for one text at a known place (an error
// message, a field path, a model name) without trusting their shape: the
// answer may not be an object, the place may be missing, or hold another
// type. All of those read as no text.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace sondrel {

// The string at the JSON pointer `pointer` (e.g. "/error/message") of an
// object, or nothing.
inline std::optional<std::string> string_at(const nlohmann::json& body, const char* pointer) {
    const nlohmann::json::json_pointer at(pointer);
    if (!body.is_object() || !body.contains(at)) return std::nullopt;
    const nlohmann::json& value = body.at(at);
    if (!value.is_string()) return std::nullopt;
    return value.get<std::string>();
}

}  // namespace sondrel
