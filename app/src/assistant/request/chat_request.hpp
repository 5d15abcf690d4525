// One question of the chat panel, as the page sends it to `assistant_chat`
// (the argument "request"): the ids the page chose for the request, the
// conversation and its two new messages, the question, the map snapshot and
// the interface language.
//
// The reader only checks the JSON form. An empty question or an id the chat
// store would refuse passes here and is refused by the chat command, which
// owns those texts.
#pragma once

#include <optional>
#include <string>

#include "assistant/request/map_context.hpp"
#include "core/result.hpp"
#include "json/json_value.hpp"
#include "json/record_reader.hpp"

namespace sondrel {

struct ChatRequest {
    std::string request_id;            // "requestId": tags the turn's events, names it for cancelling
    std::string conversation_id;       // "conversationId": continued, or created under this id
    std::string user_message_id;       // "userMessageId": the stored question
    std::string assistant_message_id;  // "assistantMessageId": the stored answer or error
    std::string message;               // the question as typed
    MapContext context;                // every field absent when the key is left out
    std::optional<std::string> sondrel_api;  // "sondrelApi": checked for its type, used by nothing
    std::optional<std::string> language;     // the interface language code
    std::optional<std::string> turn_id;      // "turnId": proposed by the page
};

// From an object with the keys above (camelCase), or an array of all nine
// values in that order. `context` may be left out but not null.
Result<ChatRequest> read_chat_request(const json::Value& value, const json::ReadContext& context);

}  // namespace sondrel
