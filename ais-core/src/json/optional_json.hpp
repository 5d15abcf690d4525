// Answers and files write an absent optional value as null, with the key
// still present; this is the one place that says so for nlohmann values.
#pragma once

#include <optional>

#include <nlohmann/json.hpp>

namespace sondrel::json {

template <class T>
nlohmann::ordered_json optional_json(const std::optional<T>& value) {
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

}  // namespace sondrel::json
