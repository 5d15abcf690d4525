// The assistant's commands. `assistant_cancel` runs on the thread that
// delivers the call: it only sets the flag of a running turn.
#include "lib/dispatch/command_table.hpp"

#include <array>

#include "assistant/running_requests.hpp"
#include "lib/assistant_state.hpp"
#include "lib/dispatch/command_answer.hpp"
#include "lib/dispatch/command_args.hpp"

namespace sondrel {

namespace {

using webview::Invocation;

void assistant_cancel_command(Invocation& call) {
    const CommandArgs args(call);
    auto state = args.state<AssistantState>("state");
    if (refused(call, state)) return;
    auto request_id = args.text("requestId");
    if (refused(call, request_id)) return;
    answer_status(call, assistant_cancel((*state)->running_requests, *request_id));
}

constexpr std::array kCommands = {
    CommandEntry{"assistant_cancel", assistant_cancel_command},
};

}  // namespace

std::span<const CommandEntry> assistant_commands() { return kCommands; }

}  // namespace sondrel
