// Reading JSON whose shape is never promised (the data server's answers,
// the gateway's stream events, the model's tool arguments): a member of
// something that may not be an object, or may be missing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace sondrel {

// The member's value, or nothing when `value` is missing, not an object or
// lacks it.
inline const nlohmann::json* member(const nlohmann::json* value, std::string_view key) {
    if (value == nullptr || !value->is_object()) return nullptr;
    const auto found = value->find(key);
    return found == value->end() ? nullptr : &*found;
}

inline const nlohmann::json* member(const nlohmann::json& value, std::string_view key) { return member(&value, key); }

// A copy of the member's value, null when there is none.
inline nlohmann::json copy_member(const nlohmann::json* value, std::string_view key) {
    const nlohmann::json* found = member(value, key);
    return found == nullptr ? nlohmann::json(nullptr) : *found;
}

inline nlohmann::json copy_member(const nlohmann::json& value, std::string_view key) {
    return copy_member(&value, key);
}

// The member's text as it is, or nothing when there is none or it is not
// a string.
inline std::optional<std::string> string_member(const nlohmann::json& value, std::string_view key) {
    const nlohmann::json* found = member(value, key);
    if (found == nullptr || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

}  // namespace sondrel
