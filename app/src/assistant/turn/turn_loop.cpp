/*
 * Runs the request-and-tools loop of one turn. Each pass sends the growing input to the injected
 * gateway and folds charges, usage, model and stop reason into the TurnEnd. When the answer holds
 * function calls, the pass appends the answer's items and then one tool result per call before the
 * next pass. Cancellation is checked before each request, in the gateway result and after each
 * pass's tools. A gateway failure returns at once with the sums so far.
 */
#include "assistant/turn/turn_loop.hpp"

#include <utility>

#include "assistant/chat_command.hpp"
#include "sondrel_auth/localized_text.hpp"

namespace sondrel {

namespace {


// Adds field by field, so each counter only grows over the turn.
void add_usage(TokenUsage& sum, const TokenUsage& more) {
    sum.input_tokens += more.input_tokens;
    sum.output_tokens += more.output_tokens;
    sum.cache_read_tokens += more.cache_read_tokens;
    sum.cache_write_tokens += more.cache_write_tokens;
    sum.thinking_tokens += more.thinking_tokens;
}

// Chosen by the page's language. The two leading newlines set the notice apart from the answer
// text it follows.
std::string cut_off_notice(UiLanguage language) {
    return localized(language, "\n\n_(Câu trả lời bị cắt vì quá dài.)_",
                     "\n\n_(The answer was cut off because it was too long.)_", "\n\n_(คำตอบถูกตัดเพราะยาวเกินไป)_");
}

}  // namespace

nlohmann::json gateway_request_body(const std::vector<nlohmann::json>& input, const nlohmann::json& tool_list, const std::string& turn_id) {
    return {{"model", "assistant"}, {"input", input}, {"tools", tool_list}, {"stream", true}, {"turn_id", turn_id}};
}

TurnEnd run_turn_loop(TurnLoop& loop) {
    TurnEnd end;
    ToolFrameState frame;
    const TurnEvents& events = loop.scope.events;

    // With kMaxGatewayRequests at 8, requests 0 to 7 are sent. If the eighth still asks for tools,
    // those tools run and the loop stops without a ninth request, so the turn ends on tool
    // results.
    for (int request = 0;; ++request) {
        if (request == kMaxGatewayRequests) break;
        // A cancel that came before the first request (while the session
        // was checked) ends the turn before anything is sent or charged.
        if (loop.cancel.cancelled()) {
            end.cancelled = true;
            return end;
        }

        GatewayResult result = loop.gateway(gateway_request_body(loop.input, loop.tool_list, loop.turn_id));

        // Charges are folded in before the failure check, so a failed request still adds what it
        // reported. The fish event carries the running sum (0 if nothing was charged yet) and the
        // latest balance.
        if (result.fish_charged) end.fish_charged = round_fish(end.fish_charged.value_or(0.0) + *result.fish_charged);
        if (result.fish_balance) end.fish_balance = result.fish_balance;
        if (result.fish_charged || result.fish_balance) events.fish(end.fish_charged.value_or(0.0), end.fish_balance);

        if (result.failure) {
            end.failure = std::move(result.failure);
            return end;
        }
        add_usage(end.usage, result.usage);
        end.stop_reason = std::move(result.stop_reason);
        if (result.model) end.model = std::move(result.model);
        if (result.cancelled) {
            end.cancelled = true;
            return end;
        }

        std::vector<const nlohmann::json*> calls;
        for (const nlohmann::json& item : result.output_items) {
            if (is_function_call(item)) calls.push_back(&item);
        }
        if (calls.empty()) break;

        // Every item of the request goes back to the model, not only the
        // calls: its messages and reasoning too, in their order.
        loop.input.insert(loop.input.end(), result.output_items.begin(), result.output_items.end());
        // Results follow all of the answer's items, one per call, in the order the model gave the
        // calls.
        for (const nlohmann::json* call : calls) loop.input.push_back(run_tool_call(loop.scope, frame, loop.tools, *call));
        if (loop.cancel.cancelled()) {
            end.cancelled = true;
            return end;
        }
    }

    // Only the last request's stop reason counts. The notice goes both into the stored parts and
    // to the page's stream, so the two match.
    if (end.stop_reason && *end.stop_reason == "max_output_tokens") {
        const std::string notice = cut_off_notice(loop.scope.language);
        append_delta(loop.scope.parts, "text", notice);
        events.text_delta(notice);
    }
    return end;
}

}  // namespace sondrel
