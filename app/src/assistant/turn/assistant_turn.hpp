// One assistant turn, as the chat command runs it: the context message, the
// recent conversation, the question and the tool list are prepared once,
// then up to eight requests go to the maker's AI gateway with the model's
// tool calls run in between, and the turn ends with its outcome (the answer
// is in the turn's message parts).
//
// The tools the model may call are looked up by name in one table; a name
// the table lacks is answered "unknown tool {}" to the model. The data
// tools' requests carry the turn's cancel as their stop check, so that a
// cancel ends a tool call within about a second too.
#pragma once

#include <cstddef>
#include <memory>
#include <span>

#include "assistant/gateway/event_stream_cutter.hpp"
#include "assistant/turn/tool_frame.hpp"
#include "assistant/turn/turn_context.hpp"
#include "http/http_client.hpp"
#include "time/utc_time.hpp"

namespace sondrel {

// The tool bodies of this program, by name.
std::span<const ToolEntry> assistant_tools();

// What a turn takes from outside besides its context; tests and benchmarks
// hand in their own.
struct TurnSetup {
    std::shared_ptr<const http::Client> client;  // the gateway's
    UtcClock now = system_clock_now;
    std::span<const ToolEntry> tools;
    std::size_t max_event_bytes = kMaxStreamEventBytes;
};

TurnOutcome run_assistant_turn(TurnContext& turn, const TurnSetup& setup);

// With the shared gateway client, the clock and the program's tools.
TurnOutcome run_assistant_turn(TurnContext& turn);

}  // namespace sondrel
