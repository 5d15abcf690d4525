/*
 * Each command calls one chat-store function and passes its error on unchanged. What the store
 * gives is turned into JSON through the chat_json converters, and nothing is kept between calls.
 */
#include "lib/commands/chat_commands.hpp"

#include "assistant/chat_json.hpp"
#include "store/chat_conversations.hpp"
#include "text/unicode_text.hpp"

namespace sondrel {

Result<nlohmann::ordered_json> chat_list(const ChatStore& store, const std::optional<std::string>& query) {
    std::optional<std::string> filter;
    if (query) {
        // The query is made valid UTF-8 before trimming, and text that is empty after trimming
        // leaves the filter absent, so a blank query lists every conversation instead of matching
        // against an empty pattern.
        const std::string valid = utf8_lossy(*query);
        const std::string_view trimmed = trim_white_space(valid);
        if (!trimmed.empty()) filter = std::string(trimmed);
    }
    auto listed = list_conversations(store, filter, chat_list_limit);
    if (!listed) return std::move(listed).take_error();
    auto out = nlohmann::ordered_json::array();
    for (const ChatConversation& item : *listed) out.push_back(chat_conversation_to_json(item));
    return out;
}

Result<nlohmann::ordered_json> chat_get(const ChatStore& store, std::string_view id) {
    auto loaded = load_chat_messages(store, id);
    if (!loaded) return std::move(loaded).take_error();
    // The load succeeded but found no such conversation, and that is answered as null rather than
    // as an error.
    if (!*loaded) return nlohmann::ordered_json(nullptr);
    nlohmann::ordered_json out;
    out["conversation"] = conversation_info_to_json((*loaded)->conversation);
    auto messages = nlohmann::ordered_json::array();
    for (const ChatMessage& message : (*loaded)->messages) messages.push_back(chat_message_to_json(message));
    out["messages"] = std::move(messages);
    return out;
}

Result<nlohmann::ordered_json> chat_rename(const ChatStore& store, std::string_view id,
                                           std::string_view title) {
    // conversation_title shapes the requested title, and only an empty result is refused, before
    // the store is touched.
    const std::string new_title = conversation_title(title);
    if (new_title.empty()) return Error{"empty title"};
    if (auto renamed = rename_conversation(store, id, new_title); !renamed) {
        return std::move(renamed).take_error();
    }
    return nlohmann::ordered_json(nullptr);
}

Result<nlohmann::ordered_json> chat_delete(const ChatStore& store, std::string_view id) {
    auto deleted = delete_conversation(store, id);
    if (!deleted) return std::move(deleted).take_error();
    // The flag from delete_conversation is answered as a bare JSON boolean.
    return nlohmann::ordered_json(*deleted);
}

Result<nlohmann::ordered_json> chat_truncate(const ChatStore& store, std::string_view conversation_id,
                                             std::string_view message_id) {
    auto removed = truncate_conversation(store, conversation_id, message_id);
    if (!removed) return std::move(removed).take_error();
    // The answer is the count that truncate_conversation gives, as a bare JSON number.
    return nlohmann::ordered_json(*removed);
}

}  // namespace sondrel
