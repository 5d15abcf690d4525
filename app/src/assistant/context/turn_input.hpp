// The input items a turn sends to the AI gateway before anything else: the
// recent conversation and the new question, and the tool list in the form
// the gateway takes. The conversation is bounded (the last 24 messages of
// at most 8000 characters each) and put into the shape the model expects:
// it starts with the user, roles alternate (two messages of one role in a
// row are merged), and a trailing question that got no answer (a failed or
// cancelled turn) is left out, since the new question follows it.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace sondrel {

inline constexpr std::size_t kMaxHistoryMessages = 24;
inline constexpr std::size_t kMaxInputChars = 8000;

struct RoleText {
    std::string_view role;
    std::string_view text;
};

// {"content": text, "role": role, "type": "message"}
nlohmann::json message_item(std::string_view role, std::string_view text);

std::vector<nlohmann::json> history_items(std::span<const RoleText> history);

nlohmann::json question_item(std::string_view question);

// Each catalogue entry as {"description", "name", "parameters", "type":
// "function"}; a key missing from an entry is null; not an array: empty.
nlohmann::json gateway_tool_list(const nlohmann::json& catalogue);

}  // namespace sondrel
