// The assistant's commands. `assistant_chat` and `assistant_status` run as
// tasks of the async runtime (a turn waits on the gateway for minutes);
// `assistant_cancel` runs on the thread that delivers the call: it only sets
// the flag of a running turn.
#include "lib/dispatch/command_table.hpp"

#include <array>

#include "assistant/gateway/assistant_status.hpp"
#include "assistant/turn/assistant_turn.hpp"
#include "assistant/chat_command.hpp"
#include "assistant/request/chat_request.hpp"
#include "assistant/gateway/gateway_client.hpp"
#include "assistant/turn/running_requests.hpp"
#include "assistant/assistant_state.hpp"
#include "lib/dispatch/command_answer.hpp"
#include "lib/dispatch/async_command.hpp"
#include "lib/dispatch/command_args.hpp"
#include "sondrel_auth/auth_state.hpp"
#include "sondrel_auth/ui_language.hpp"

namespace sondrel {

namespace {

using webview::Invocation;

// Runs in place and touches only the running-requests part of the assistant state. It answers null
// when assistant_cancel succeeds and otherwise answers with its error.
void assistant_cancel_command(Invocation& call) {
    const CommandArgs args(call);
    auto state = args.state<AssistantState>("state");
    if (refused(call, state)) return;
    auto request_id = args.text("requestId");
    if (refused(call, request_id)) return;
    answer_status(call, assistant_cancel((*state)->running_requests, *request_id));
}

// Reached through run_async, so the arguments are read inside the task, and a refusal is answered
// from there too. The request is refused as a whole if read_chat_request rejects it. Because
// state() refuses when call.app is null, *call.app is only reached with a running app.
void assistant_chat_command(Invocation& call) {
    const CommandArgs args(call);
    auto state = args.state<AssistantState>("state");
    if (refused(call, state)) return;
    auto auth = args.state<AuthState>("auth");
    if (refused(call, auth)) return;
    auto request = args.record("request", read_chat_request);
    if (refused(call, request)) return;
    const RunTurn turn = [](TurnContext& context) { return run_assistant_turn(context); };
    answer(call, assistant_chat(*call.app, **state, **auth, *request, turn));
}

// Needs only the auth state, not the assistant state. An absent or null language is passed to
// ui_language_from_code as none.
void assistant_status_command(Invocation& call) {
    const CommandArgs args(call);
    auto auth = args.state<AuthState>("auth");
    if (refused(call, auth)) return;
    auto language = args.optional_text("language");
    if (refused(call, language)) return;
    const AssistantStatus status = assistant_status(**auth, ui_language_from_code(*language), gateway_client());
    answer(call, assistant_status_json(status));
}

// Only assistant_cancel runs in place, so a cancel is not queued behind the turn it is meant to
// stop.
constexpr std::array kAssistantCommands = {
    CommandEntry{"assistant_chat", run_async<assistant_chat_command>},
    CommandEntry{"assistant_cancel", assistant_cancel_command},
    CommandEntry{"assistant_status", run_async<assistant_status_command>},
};

}  // namespace

std::span<const CommandEntry> assistant_commands() { return kAssistantCommands; }

}  // namespace sondrel
