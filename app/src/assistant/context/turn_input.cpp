/*
 * Turns stored history and a new question into gateway message items, and a tool catalogue into
 * the gateway's tool list. history_items filters, trims, bounds and merges the history so that it
 * starts with a user message and roles alternate.
 */
#include "assistant/context/turn_input.hpp"

#include <algorithm>
#include <string>

#include "assistant/tools/truncate_ellipsis.hpp"
#include "text/unicode_text.hpp"

namespace sondrel {

namespace {

struct Collected {
    std::string role;
    std::string text;
};

}  // namespace

nlohmann::json message_item(std::string_view role, std::string_view text) {
    return {{"type", "message"}, {"role", role}, {"content", text}};
}

std::vector<nlohmann::json> history_items(std::span<const RoleText> history) {
    // The 24 are counted before filtering, so a dropped role or an empty text still uses a place:
    // of 30 messages the first 6 are skipped whatever they hold.
    const std::size_t skip = history.size() > kMaxHistoryMessages ? history.size() - kMaxHistoryMessages : 0;
    std::vector<Collected> collected;
    for (const RoleText& message : history.subspan(skip)) {
        if (message.role != "user" && message.role != "assistant") continue;
        const std::string_view trimmed = trim_white_space(message.text);
        if (trimmed.empty()) continue;
        std::string text = truncate_ellipsis(trimmed, kMaxInputChars);
        // Two kept messages of one role in a row become one, joined by a blank line, so roles
        // alternate.
        if (!collected.empty() && collected.back().role == message.role) {
            collected.back().text += "\n\n";
            collected.back().text += text;
        } else {
            collected.push_back(Collected{std::string(message.role), std::move(text)});
        }
    }
    // Everything before the first user message is erased; with no user message at all the result
    // is empty.
    const auto first_user =
        std::find_if(collected.begin(), collected.end(), [](const Collected& c) { return c.role == "user"; });
    collected.erase(collected.begin(), first_user);
    // A trailing user message is dropped, so the history never ends with a user message.
    if (!collected.empty() && collected.back().role == "user") collected.pop_back();

    std::vector<nlohmann::json> items;
    items.reserve(collected.size());
    for (const Collected& message : collected) items.push_back(message_item(message.role, message.text));
    return items;
}

nlohmann::json question_item(std::string_view question) {
    return message_item("user", truncate_ellipsis(question, kMaxInputChars));
}

nlohmann::json gateway_tool_list(const nlohmann::json& catalogue) {
    nlohmann::json tools = nlohmann::json::array();
    if (!catalogue.is_array()) return tools;
    // field gives null for an entry that is not an object and for a missing key, so every tool
    // carries all four keys.
    const auto field = [](const nlohmann::json& entry, const char* key) -> nlohmann::json {
        if (!entry.is_object()) return nullptr;
        const auto found = entry.find(key);
        return found == entry.end() ? nlohmann::json() : *found;
    };
    for (const nlohmann::json& entry : catalogue) {
        tools.push_back({{"type", "function"},
                         {"name", field(entry, "name")},
                         {"description", field(entry, "description")},
                         {"parameters", field(entry, "input_schema")}});
    }
    return tools;
}

}  // namespace sondrel
