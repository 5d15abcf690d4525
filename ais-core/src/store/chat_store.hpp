// The assistant's conversations, kept in assistant.sqlite3 on the user's
// machine: each conversation has a title and an ordered list of messages.
//
// The assistant starts conversations and appends messages from the async
// runtime while the chat panel lists, reads and edits them from the page's
// thread; one connection behind one mutex orders all of it. An append holds
// the lock from choosing the next position to touching the conversation, so
// two appends to one conversation never take the same position. Foreign keys
// are on, so a message can only belong to a stored conversation, and a
// conversation deleted in this run is never created, started or appended to
// again (deleted_conversations.hpp).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "sqlite/store_handle.hpp"
#include "store/deleted_conversations.hpp"
#include "time/utc_time.hpp"

namespace sondrel {

// The stored conversation itself.
struct ConversationInfo {
    std::string id;
    std::string title;
    std::string created_at;
    std::string updated_at;
};

// One message. `parts` is a JSON array and `meta` a JSON object; the store
// keeps them as compact JSON text.
struct ChatMessage {
    std::string id;
    std::string role;  // "user", "assistant" or "error"
    std::string text;
    nlohmann::ordered_json parts = nlohmann::ordered_json::array();
    nlohmann::ordered_json meta = nlohmann::ordered_json::object();
    std::string created_at;
};

// One row of the conversation list.
struct ChatConversation {
    std::string id;
    std::string title;
    std::string created_at;
    std::string updated_at;
    std::uint32_t message_count = 0;
    // The start (160 characters) of the newest question or answer that has
    // text, if any.
    std::optional<std::string> preview;
};

// A conversation with all its messages, oldest first.
struct LoadedConversation {
    ConversationInfo conversation;
    std::vector<ChatMessage> messages;
};

// The schema script of assistant.sqlite3 (foreign keys switched on first);
// an existing file keeps its rows.
extern const char* const chat_store_schema;

// Shared handle of the chat history: copies use the same connection, lock
// and memory of deleted conversations.
class ChatStore : public StoreHandle {
public:
    // Opens (creating when missing) the database at `path` the way every
    // store is opened, and runs the schema. `clock` stamps the times.
    static Result<ChatStore> open(const std::string& path, UtcClock clock = system_clock_now);

    // Used only under the store's lock.
    DeletedConversations& deleted_conversations() const { return *deleted_; }

private:
    using StoreHandle::StoreHandle;

    std::shared_ptr<DeletedConversations> deleted_ = std::make_shared<DeletedConversations>();
};

// Exclusive use of the connection until the guard goes, or
// "Chat database lock poisoned".
Result<LockedDatabase::Guard> lock_chat_store(const ChatStore& store);

// The first non-blank line of the text, trimmed, cut to 80 characters with
// "…" appended when it was longer; empty when every line is blank.
std::string conversation_title(std::string_view text);

// Ids that the assistant gives new conversations and messages: 1 to 80
// ASCII letters, digits, "_" or "-".
bool is_valid_chat_id(std::string_view id);

// Stores a new conversation titled after its first message;
// "conversation deleted" when one under that id was deleted in this run.
Result<ConversationInfo> create_conversation(const ChatStore& store, std::string_view conversation_id,
                                             std::string_view first_message_text);

// Appends a message at the end of a stored conversation and returns it as
// stored: created_at is the append time, and parts that are not an array
// come back as [] (meta that is not an object as {}), exactly as a later
// read will show them. The message and the conversation's new updated_at
// are written in one transaction: on an error neither is. A conversation
// deleted in this run refuses it with "conversation deleted".
Result<ChatMessage> append_chat_message(const ChatStore& store, std::string_view conversation_id,
                                        const ChatMessage& message);

// A conversation just started, with its first message as stored.
struct StartedConversation {
    ConversationInfo conversation;
    ChatMessage first_message;
};

// Stores a new conversation titled after `first_message_text` together with
// its first message (stored as append_chat_message would store it), in one
// transaction: on an error neither is, so no empty conversation stays
// behind and the same start can be tried again. An id deleted in this run
// is refused with "conversation deleted".
Result<StartedConversation> start_conversation(const ChatStore& store, std::string_view conversation_id,
                                               std::string_view first_message_text, const ChatMessage& first_message);

// The conversation and its messages in order, or none when it is not stored.
Result<std::optional<LoadedConversation>> load_chat_messages(const ChatStore& store,
                                                             std::string_view conversation_id);

}  // namespace sondrel
