// Reading the AI gateway's answer to one request of a turn.
//
// The answer's two fish headers are read whatever its status. An answer
// that is not a success is an error: its body (at most 1 MiB: a JSON error
// is a few hundred bytes) becomes the one text the user sees, with the
// billing refusal and fish values it may carry. A success is a stream of
// server-sent events; each complete event is handled as soon as its blank
// line has arrived: answer and reasoning pieces go into the message parts
// and to the page, output items and the response's model, usage and output
// are kept, and an ending event ("response.completed", "response.incomplete",
// "error", "response.failed") ends the request at once, the rest unread.
//
// The reader is pushed: the HTTP layer hands it the head and then the body
// piece by piece, and it says after each piece whether to go on. The cancel
// flag is looked at once the head is in and after every piece, so a
// cancelled turn stops at the next piece and keeps what it has; while
// nothing arrives, the transfer's own stop check gives up on it (see
// gateway_request.hpp), and the body that broke off for it ends as the
// cancel too. Any other body that breaks off (no final chunk, a time limit)
// is a failure with the connection-lost text; the parts received before it
// stay.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "assistant/gateway/event_stream_cutter.hpp"
#include "assistant/gateway/gateway_call.hpp"
#include "assistant/gateway/message_parts.hpp"
#include "assistant/turn/turn_events.hpp"
#include "http/http_response.hpp"
#include "assistant/turn/running_requests.hpp"
#include "sondrel_auth/ui_language.hpp"

namespace sondrel {

// An error answer's body is read up to this size.
inline constexpr std::size_t kMaxGatewayErrorBody = 1u << 20;

struct GatewayFailure {
    std::string text;  // for the user
    std::optional<BillingInfo> billing;
};

// What one gateway request gives the loop of the turn.
struct GatewayResult {
    std::optional<double> fish_charged;
    std::optional<double> fish_balance;
    // Set when the request failed; the fields below are then empty.
    std::optional<GatewayFailure> failure;
    std::vector<nlohmann::json> output_items;
    std::optional<std::string> stop_reason;
    std::optional<std::string> model;
    TokenUsage usage;
    bool cancelled = false;  // reading stopped because the turn was cancelled
};

// The value of a header as a finite number: visible ASCII and tabs only,
// white space around it ignored, a decimal number with an optional sign,
// fraction and exponent.
std::optional<double> header_number(const http::ResponseHead& head, std::string_view name);

// A finite number from a JSON number or from a string holding one (white
// space around it ignored).
std::optional<double> json_fish_number(const nlohmann::json& value);

// The result of a request whose reading ended without an error.
GatewayResult finish_gateway_call(GatewayCall call, bool cancelled);
GatewayResult fail_gateway_call(GatewayCall call, std::string text);

// What the reader needs of the turn.
struct StreamTurn {
    MessageParts& parts;
    const TurnEvents& events;
    const CancelFlag& cancel;
    UiLanguage language = UiLanguage::vietnamese;
};

class GatewayStreamReader {
public:
    explicit GatewayStreamReader(StreamTurn turn, std::size_t max_event_bytes = kMaxStreamEventBytes);

    // The final answer's head. False: nothing more is to be read (the turn
    // was cancelled before the first byte).
    bool on_head(const http::ResponseHead& head);
    // A piece of the body. False: the request has its result.
    bool on_piece(std::string_view piece);

    // Once the transfer is over: the body ended (`failure` empty) or broke
    // off. A result reached earlier (an ending event, a cancellation) wins;
    // a body that broke off once the turn was cancelled is the cancel.
    GatewayResult finish(const std::optional<http::Failure>& failure);

    bool done() const { return result_.has_value(); }

private:
    void handle_event(const nlohmann::json& root);
    void take_fish(const nlohmann::json& candidate);
    bool cancelled() const;

    StreamTurn turn_;
    GatewayCall call_;
    std::uint16_t status_ = 0;
    bool success_ = false;
    EventStreamCutter cutter_;
    std::string error_body_;
    std::optional<GatewayResult> result_;
};

}  // namespace sondrel
