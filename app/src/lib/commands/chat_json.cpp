/*
 * Builds the chat panel's JSON objects. A message's id, role and text go through lossy, so stored
 * bytes that are not valid UTF-8 still serialize, while conversation fields are written as stored.
 */
#include "lib/commands/chat_json.hpp"

#include "text/unicode_text.hpp"

namespace sondrel {
namespace {

std::string lossy(std::string_view text) {
    // Checking first avoids rebuilding text that is already valid; only invalid input is passed to
    // utf8_lossy.
    return is_valid_utf8(text) ? std::string(text) : utf8_lossy(text);
}

}  // namespace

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
    out["id"] = lossy(message.id);
    out["role"] = lossy(message.role);
    out["text"] = lossy(message.text);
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
    // A conversation without a preview gets null, so the key stays present.
    out["preview"] = row.preview ? nlohmann::ordered_json(*row.preview) : nlohmann::ordered_json(nullptr);
    return out;
}

}  // namespace sondrel
