// Whole-conversation operations of the chat history: the searchable list and
// the panel's edits (rename, delete, cut from a message on). Each holds the
// store's lock for its whole run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "store/chat_store.hpp"

namespace sondrel {

// The conversations whose title or any message text contains `filter`
// (SQLite's LIKE: ASCII letters without case, "%" and "_" act as wildcards),
// or every conversation when there is no filter; the most recently updated
// first, at most `limit` of them. Each previews the start of its newest
// question or answer that has text (never an error message). Texts come
// back as valid UTF-8.
Result<std::vector<ChatConversation>> list_conversations(const ChatStore& store,
                                                         const std::optional<std::string>& filter,
                                                         int limit);

// Sets the title of a conversation; nothing happens when it is not stored.
Status rename_conversation(const ChatStore& store, std::string_view id, std::string_view title);

// Deletes a conversation with its messages, in one transaction (on an
// error nothing is deleted); true when the conversation was there. Once
// deleted, its id is refused to every later write of this run (a question
// still on its way would otherwise bring the conversation back).
Result<bool> delete_conversation(const ChatStore& store, std::string_view id);

// Deletes the named message and every later one of the conversation and
// answers how many went; "message not found" when the message is not there.
Result<std::int64_t> truncate_conversation(const ChatStore& store, std::string_view conversation_id,
                                           std::string_view message_id);

}  // namespace sondrel
