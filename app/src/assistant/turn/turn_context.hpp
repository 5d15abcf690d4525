// What the chat command hands to one assistant turn, and what the turn
// gives back. The turn (the gateway requests, the stream, the tools) runs
// on the command's task; it borrows everything here for its whole length,
// appends the answer's parts, sends events and watches its cancel flag.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "assistant/gateway/gateway_call.hpp"
#include "assistant/gateway/message_parts.hpp"
#include "assistant/guide/guide_index.hpp"
#include "assistant/request/map_context.hpp"
#include "assistant/turn/running_requests.hpp"
#include "sondrel_auth/auth_state.hpp"
#include "sondrel_auth/ui_language.hpp"
#include "store/ais_store.hpp"
#include "store/spot_store.hpp"
#include "webview/app.hpp"

namespace sondrel {

// One earlier message of the conversation: "user" or "assistant", and its text.
struct HistoryItem {
    std::string role;
    std::string text;

    friend bool operator==(const HistoryItem&, const HistoryItem&) = default;
};

struct TurnContext {
    webview::App& app;  // for the events
    std::string request_id;
    AisStore ais;
    SpotStore spots;
    const MapContext& map;  // the request's, borrowed
    AuthState& auth;        // the turn asks for a token before every gateway request
    GuideSnapshot guide;    // none before the page sent a guide
    UiLanguage language;
    std::string conversation_id;
    std::string turn_id;
    std::vector<HistoryItem> history;  // at most the last 24 stored, roles user and assistant
    std::string question;              // trimmed, at full length
    CancelFlag cancel;
    MessageParts parts;                          // read back by the chat command after the turn
    std::chrono::steady_clock::time_point started;  // taken just before the turn starts
};

struct TurnSuccess {
    std::optional<std::string> model;        // the model that answered
    std::optional<std::string> stop_reason;
    TokenUsage usage;
    bool cancelled = false;
};

struct TurnFailure {
    std::string error;  // already in the user's language
    std::optional<BillingInfo> billing;
};

struct TurnOutcome {
    std::optional<double> fish_charged;  // by the whole turn
    std::optional<double> fish_balance;  // after the turn
    std::variant<TurnSuccess, TurnFailure> result;
};

// One turn; the chat command is given the real one (or a stand-in in tests).
using RunTurn = std::function<TurnOutcome(TurnContext& turn)>;

}  // namespace sondrel
