/*
 * Turns the page's JSON for one chat question into a ChatRequest by handing one field reader per
 * key to the shared record reader, which fills the struct in place. The first error that reader
 * meets is passed back unchanged, and no partly filled request is returned.
 */
#include "assistant/request/chat_request.hpp"

#include <string_view>

#include "json/field_readers.hpp"

namespace sondrel {

Result<ChatRequest> read_chat_request(const json::Value& value, const json::ReadContext& context) {
    // The names pair with the readers below by position, so both lists must keep the same order.
    static constexpr std::string_view kFields[] = {
        "requestId", "conversationId", "userMessageId", "assistantMessageId", "message",
        "context",   "sondrelApi",     "language",      "turnId"};
    ChatRequest request;
    // The 9 matches the header's rule that an array-form request gives all nine values; "context"
    // goes through read_map_context and stays an empty MapContext when the key is left out.
    Status read = json::read_record_fields(value, {"ChatRequest", kFields, 9}, context,
                                           {
                                               json::required_field(json::read_string, request.request_id),
                                               json::required_field(json::read_string, request.conversation_id),
                                               json::required_field(json::read_string, request.user_message_id),
                                               json::required_field(json::read_string, request.assistant_message_id),
                                               json::required_field(json::read_string, request.message),
                                               json::default_field(read_map_context, request.context),
                                               json::optional_field(json::read_string, request.sondrel_api),
                                               json::optional_field(json::read_string, request.language),
                                               json::optional_field(json::read_string, request.turn_id),
                                           });
    if (!read) return std::move(read).take_error();
    return request;
}

}  // namespace sondrel
