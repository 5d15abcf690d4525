// The command behind the chat panel's send button, `assistant_chat`: it
// checks the question, makes sure someone is signed in, stores the question
// in its conversation, runs one assistant turn while the page follows it
// through "assistant-event" events, stores the answer (or the failure) and
// answers with the stored message.
//
// The question stays stored whatever happens after it was stored; a new
// conversation is stored together with its first question, so that neither
// is ever there without the other. A conversation deleted while its
// question runs, at whatever step, gets nothing more: the chat store
// refuses every later write under its id, and the call fails with
// "conversation deleted" (or the turn's own error when the turn failed). A
// cancelled turn is stored and answered like any other answer, marked
// "cancelled", with whatever it had received.
// The request is registered for cancelling before the session check (a
// sign-in refresh may take a while, and a cancel sent meanwhile must reach
// the turn), and its entry is gone when the call returns, whichever way it
// ends.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "assistant/assistant_state.hpp"
#include "assistant/context/turn_input.hpp"
#include "assistant/request/chat_request.hpp"
#include "assistant/turn/turn_context.hpp"
#include "core/result.hpp"
#include "sondrel_auth/auth_state.hpp"
#include "store/chat_store.hpp"
#include "webview/app.hpp"

namespace sondrel {

// A question is stored cut to this many characters (and "…"); the turn
// gets it whole.
inline constexpr std::size_t kMaxStoredQuestionChars = 8000;

// Answers {"conversationId", "title", "message"} (the stored answer), or
// fails with a text: the question's own texts (localized, or "invalid id"),
// the session's, "assistant lock poisoned", a store's error text
// ("conversation deleted" among them), or the turn's error text.
Result<nlohmann::ordered_json> assistant_chat(webview::App& app, AssistantState& state, AuthState& auth,
                                              const ChatRequest& request, const RunTurn& run_turn);

// The (role, text) of the messages whose role is exactly "user" or
// "assistant", in their order.
std::vector<HistoryItem> keep_chat_roles(std::span<const ChatMessage> messages);

// The answer text: the "text" parts' texts, trimmed, the empty ones left
// out, joined with a blank line.
std::string answer_text(const std::vector<nlohmann::json>& parts);

// A tool part still "running" when the turn ended never finished: "error".
void mark_unfinished_tools(std::vector<nlohmann::json>& parts);

// x × 100 rounded half away from zero, divided by 100.
double round_fish(double fish);

// The stored meta of an answer and of a failure (keys in byte order).
nlohmann::ordered_json answer_meta(const TurnOutcome& outcome, const TurnSuccess& success, std::uint64_t duration_ms);
nlohmann::ordered_json error_meta(const TurnOutcome& outcome, std::uint64_t duration_ms);

}  // namespace sondrel
