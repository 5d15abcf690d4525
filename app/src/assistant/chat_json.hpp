// The JSON forms in which the chat panel receives conversations and
// messages, keys in the order the page reads them.
#pragma once

#include <nlohmann/json.hpp>

#include "store/chat_store.hpp"

namespace sondrel {

// {id, title, createdAt, updatedAt}
nlohmann::ordered_json conversation_info_to_json(const ConversationInfo& info);
// {id, role, text, parts, meta, createdAt}; texts that are not UTF-8 are
// written with replacement characters so the answer never fails.
nlohmann::ordered_json chat_message_to_json(const ChatMessage& message);
// {id, title, createdAt, updatedAt, messageCount, preview}
nlohmann::ordered_json chat_conversation_to_json(const ChatConversation& row);

}  // namespace sondrel
