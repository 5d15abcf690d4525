// The command table: each name the page may call, the arguments its command
// reads (in the order they are read) and the body it runs. Names match
// exactly, byte for byte. Every command here is synchronous: its body runs
// on the thread that delivered the call and answers before the handler
// returns.
#include "lib/invoke_handler.hpp"

#include <string_view>
#include <unordered_map>

#include "lib/assistant_state.hpp"
#include "lib/commands/chat_commands.hpp"
#include "lib/commands/spot_commands.hpp"
#include "lib/commands/spot_input_reader.hpp"
#include "lib/dispatch/command_args.hpp"

namespace sondrel {

namespace {

using webview::Invocation;

template <class T>
bool refused(const Invocation& call, const Result<T>& read) {
    if (read) return false;
    call.responder.reject(nlohmann::json(read.error()));
    return true;
}

void answer(const Invocation& call, const Result<nlohmann::ordered_json>& result) {
    if (result) {
        call.responder.resolve_ordered(*result);
    } else {
        call.responder.reject(nlohmann::json(result.error()));
    }
}

void spots_list_command(Invocation& call) {
    const CommandArgs args(call);
    auto state = args.state<AssistantState>("state");
    if (refused(call, state)) return;
    answer(call, spots_list((*state)->spots));
}

void spots_create_command(Invocation& call) {
    const CommandArgs args(call);
    auto state = args.state<AssistantState>("state");
    if (refused(call, state)) return;
    auto input = args.record("input", read_spot_input);
    if (refused(call, input)) return;
    answer(call, spots_create((*state)->spots, *input));
}

void spots_update_command(Invocation& call) {
    const CommandArgs args(call);
    auto state = args.state<AssistantState>("state");
    if (refused(call, state)) return;
    auto id = args.spot_id("id");
    if (refused(call, id)) return;
    auto input = args.record("input", read_spot_input);
    if (refused(call, input)) return;
    answer(call, spots_update((*state)->spots, *id, *input));
}

void spots_delete_command(Invocation& call) {
    const CommandArgs args(call);
    auto state = args.state<AssistantState>("state");
    if (refused(call, state)) return;
    auto id = args.spot_id("id");
    if (refused(call, id)) return;
    answer(call, spots_delete((*state)->spots, *id));
}

void chat_list_command(Invocation& call) {
    const CommandArgs args(call);
    auto state = args.state<AssistantState>("state");
    if (refused(call, state)) return;
    auto query = args.optional_text("query");
    if (refused(call, query)) return;
    answer(call, chat_list((*state)->chats, *query));
}

void chat_get_command(Invocation& call) {
    const CommandArgs args(call);
    auto state = args.state<AssistantState>("state");
    if (refused(call, state)) return;
    auto id = args.text("id");
    if (refused(call, id)) return;
    answer(call, chat_get((*state)->chats, *id));
}

void chat_rename_command(Invocation& call) {
    const CommandArgs args(call);
    auto state = args.state<AssistantState>("state");
    if (refused(call, state)) return;
    auto id = args.text("id");
    if (refused(call, id)) return;
    auto title = args.text("title");
    if (refused(call, title)) return;
    answer(call, chat_rename((*state)->chats, *id, *title));
}

void chat_delete_command(Invocation& call) {
    const CommandArgs args(call);
    auto state = args.state<AssistantState>("state");
    if (refused(call, state)) return;
    auto id = args.text("id");
    if (refused(call, id)) return;
    answer(call, chat_delete((*state)->chats, *id));
}

void chat_truncate_command(Invocation& call) {
    const CommandArgs args(call);
    auto state = args.state<AssistantState>("state");
    if (refused(call, state)) return;
    auto conversation_id = args.text("conversationId");
    if (refused(call, conversation_id)) return;
    auto message_id = args.text("messageId");
    if (refused(call, message_id)) return;
    answer(call, chat_truncate((*state)->chats, *conversation_id, *message_id));
}

using CommandFn = void (*)(Invocation&);

const std::unordered_map<std::string_view, CommandFn>& command_table() {
    static const std::unordered_map<std::string_view, CommandFn> table = {
        {"spots_list", spots_list_command},       {"spots_create", spots_create_command},
        {"spots_update", spots_update_command},   {"spots_delete", spots_delete_command},
        {"chat_list", chat_list_command},         {"chat_get", chat_get_command},
        {"chat_rename", chat_rename_command},     {"chat_delete", chat_delete_command},
        {"chat_truncate", chat_truncate_command},
    };
    return table;
}

}  // namespace

bool invoke_handler(webview::Invocation& invocation) {
    const auto& table = command_table();
    const auto found = table.find(invocation.command);
    if (found == table.end()) return false;
    found->second(invocation);
    return true;
}

}  // namespace sondrel
