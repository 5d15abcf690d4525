// The spot and chat commands: each reads its arguments in the order given,
// then runs its body on the calling thread and answers before returning.
#include "lib/dispatch/command_table.hpp"

#include <array>

#include "assistant/assistant_state.hpp"
#include "lib/commands/chat_commands.hpp"
#include "lib/commands/spot_commands.hpp"
#include "lib/commands/spot_input_reader.hpp"
#include "lib/dispatch/command_answer.hpp"
#include "lib/dispatch/command_args.hpp"

namespace sondrel {

namespace {

using webview::Invocation;

void spots_list_command(Invocation& call) {
    // Every command here starts the same way: a CommandArgs view over the call, then the
    // registered AssistantState under the key "state". When refused reports that the state could
    // not be had, the command returns at once and its store is never touched.
    const CommandArgs args(call);
    auto state = args.state<AssistantState>("state");
    if (refused(call, state)) return;
    // *state yields the registered handle, and -> reaches the spot store inside the
    // AssistantState; the list goes out as whatever spots_list returns.
    answer(call, spots_list((*state)->spots));
}

void spots_create_command(Invocation& call) {
    const CommandArgs args(call);
    auto state = args.state<AssistantState>("state");
    if (refused(call, state)) return;
    // The input record is read by read_spot_input only after the state is known; a bad record
    // stops the call before spots_create runs, so nothing is added.
    auto input = args.record("input", read_spot_input);
    if (refused(call, input)) return;
    answer(call, spots_create((*state)->spots, *input));
}

void spots_update_command(Invocation& call) {
    const CommandArgs args(call);
    auto state = args.state<AssistantState>("state");
    if (refused(call, state)) return;
    // Spot ids are read through spot_id, while the chat commands below take plain text ids. The id
    // is checked before the input, so a call with both wrong is refused for the id.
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
    // optional_text lets the query be absent; the value, present or not, is passed on to chat_list
    // unchanged.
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
    // Both id and title are required text, read in that order, so a call missing both is refused
    // for the id.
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
    // The keys are read exactly as written, in camelCase here, so the call must carry
    // "conversationId" and "messageId".
    auto conversation_id = args.text("conversationId");
    if (refused(call, conversation_id)) return;
    auto message_id = args.text("messageId");
    if (refused(call, message_id)) return;
    answer(call, chat_truncate((*state)->chats, *conversation_id, *message_id));
}

// The names the page calls by, each mapped to one function above. The joined command table aborts
// on its first use if any other group registers one of these names again.
constexpr std::array kSpotAndChatCommands = {
    CommandEntry{"spots_list", spots_list_command},     CommandEntry{"spots_create", spots_create_command},
    CommandEntry{"spots_update", spots_update_command}, CommandEntry{"spots_delete", spots_delete_command},
    CommandEntry{"chat_list", chat_list_command},       CommandEntry{"chat_get", chat_get_command},
    CommandEntry{"chat_rename", chat_rename_command},   CommandEntry{"chat_delete", chat_delete_command},
    CommandEntry{"chat_truncate", chat_truncate_command},
};

}  // namespace

// A view of a static array, valid for the whole run, so callers may keep the span.
std::span<const CommandEntry> spot_and_chat_commands() { return kSpotAndChatCommands; }

}  // namespace sondrel
