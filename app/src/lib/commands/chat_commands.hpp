// The bodies of the chat panel's five commands, as plain functions over the
// chat history. The dispatcher reads the string arguments and answers with
// the JSON value or the error text returned here. Ids are taken as given:
// one that matches nothing simply finds nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "store/chat_store.hpp"

namespace sondrel {

// At most this many conversations are listed, the most recently updated first.
inline constexpr int chat_list_limit = 500;

// The conversations whose title or any message text contains the query
// (SQLite's LIKE: ASCII letters without case, "%" and "_" act as wildcards);
// every conversation when the query is absent or blank.
Result<nlohmann::ordered_json> chat_list(const ChatStore& store, const std::optional<std::string>& query);
// {conversation, messages}, or null when the conversation is not stored.
Result<nlohmann::ordered_json> chat_get(const ChatStore& store, std::string_view id);
// Retitles a conversation (null whether or not it exists); "empty title"
// when the given title has no non-blank line.
Result<nlohmann::ordered_json> chat_rename(const ChatStore& store, std::string_view id,
                                           std::string_view title);
// true when the conversation existed and was deleted with its messages; a
// question still running in it stores nothing more under its id.
Result<nlohmann::ordered_json> chat_delete(const ChatStore& store, std::string_view id);
// Deletes the named message and every later one; answers how many went.
Result<nlohmann::ordered_json> chat_truncate(const ChatStore& store, std::string_view conversation_id,
                                             std::string_view message_id);

}  // namespace sondrel
