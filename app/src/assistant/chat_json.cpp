/*
 * Turns chat store records into the ordered JSON objects the page reads, one object per record
 * with a fixed key order. Only the message converter passes its texts through utf8_lossy; the
 * conversation converters write id and title as the store holds them.
 */
#include "assistant/chat_json.hpp"

#include "text/unicode_text.hpp"

namespace sondrel {

nlohmann::ordered_json conversation_info_to_json(const ConversationInfo& info) {
    nlohmann::ordered_json out;
    out["id"] = info.id;
    out["title"] = info.title;
    out["createdAt"] = info.created_at;
    out["updatedAt"] = info.updated_at;
    return out;
}

nlohmann::ordered_json chat_message_to_json(const ChatMessage& message) {
    nlohmann::ordered_json out;
    // The id, role and text are repaired with utf8_lossy; parts and meta are already JSON and are
    // assigned as they are.
    out["id"] = utf8_lossy(message.id);
    out["role"] = utf8_lossy(message.role);
    out["text"] = utf8_lossy(message.text);
    out["parts"] = message.parts;
    out["meta"] = message.meta;
    out["createdAt"] = message.created_at;
    return out;
}

nlohmann::ordered_json chat_conversation_to_json(const ChatConversation& row) {
    nlohmann::ordered_json out;
    out["id"] = row.id;
    out["title"] = row.title;
    out["createdAt"] = row.created_at;
    out["updatedAt"] = row.updated_at;
    out["messageCount"] = row.message_count;
    // An absent preview becomes JSON null, so the key is present in every row.
    out["preview"] = row.preview ? nlohmann::ordered_json(*row.preview) : nlohmann::ordered_json(nullptr);
    return out;
}

}  // namespace sondrel
