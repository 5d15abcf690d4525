/*
 * Runs one assistant turn. It builds the model input (the developer context message, then the
 * history, then the question), binds the gateway exchange and the tool table into a TurnLoop, and
 * maps the loop's end to a TurnOutcome. Each tool adapter takes the ToolCallScope and the call's
 * JSON input, hands the tool only the parts of the TurnContext it needs, and wraps the answer in a
 * ToolRun. kTools pairs those adapters with the names the model calls. Data tools receive a
 * DataApiContext whose stop check reads the turn's cancel flag.
 */
#include "assistant/turn/assistant_turn.hpp"

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "assistant/context/context_message.hpp"
#include "assistant/context/turn_input.hpp"
#include "assistant/gateway/gateway_client.hpp"
#include "assistant/gateway/gateway_request.hpp"
#include "assistant/guide/guide_tool.hpp"
#include "assistant/tools/calendar_date.hpp"
#include "assistant/tools/chart_map_artifacts.hpp"
#include "assistant/tools/closures_tool.hpp"
#include "assistant/tools/conditions_tool.hpp"
#include "assistant/tools/data_api.hpp"
#include "assistant/tools/map_view_proposal.hpp"
#include "assistant/tools/show_on_map_tool.hpp"
#include "assistant/tools/spot_tools.hpp"
#include "assistant/tools/vessel_tools.hpp"
#include "assistant/tools/zone_tools.hpp"
#include "assistant/turn/tool_catalogue.hpp"
#include "assistant/turn/turn_loop.hpp"
#include "sondrel_auth/backend_base_url.hpp"

namespace sondrel {

namespace {


// The input is ignored because the tool takes no arguments. The clock is passed as a function, not
// as a time already read.
ToolRun own_vessel_position(ToolCallScope& scope, const nlohmann::json&) {
    return ToolRun::of(own_vessel_position_tool(scope.turn->ais, scope.language, system_clock_now));
}

ToolRun nearby_vessels(ToolCallScope& scope, const nlohmann::json& input) {
    return ToolRun::of(nearby_vessels_tool(scope.turn->ais, scope.language, input, system_clock_now));
}

// events is captured by reference, so the notice is valid only while the scope lives. The spot
// tools call it during their own call, while run_assistant_turn still holds the scope.
SpotsChangedNotice spots_changed(const ToolCallScope& scope) {
    return [&events = scope.events] { events.spots_changed(); };
}

// Saving also takes the AIS data, which use_own_position needs to read the vessel's position.
ToolRun save_spot(ToolCallScope& scope, const nlohmann::json& input) {
    return ToolRun::of(
        save_fishing_spot_tool(scope.turn->spots, scope.turn->ais, scope.language, input, spots_changed(scope)));
}

ToolRun update_spot(ToolCallScope& scope, const nlohmann::json& input) {
    return ToolRun::of(update_fishing_spot_tool(scope.turn->spots, scope.language, input, spots_changed(scope)));
}

ToolRun delete_spot(ToolCallScope& scope, const nlohmann::json& input) {
    return ToolRun::of(delete_fishing_spot_tool(scope.turn->spots, scope.language, input, spots_changed(scope)));
}

ToolRun list_spots(ToolCallScope& scope, const nlohmann::json& input) {
    return ToolRun::of(list_fishing_spots_tool(scope.turn->spots, scope.turn->ais, scope.language, input));
}

// The data tools' requests: the user's session, and the turn's cancel as
// the check that gives them up.
DataApiContext data_context(const ToolCallScope& scope) {
    // The lambda captures a copy of the turn's cancel handle. A cancel set later through the
    // running requests is therefore still seen by each data request.
    return DataApiContext{scope.turn->auth, scope.language,
                          [cancel = scope.turn->cancel] { return cancel.cancelled(); }};
}

ToolRun fishing_conditions(ToolCallScope& scope, const nlohmann::json& input) {
    TurnContext& turn = *scope.turn;
    // The map's date goes along with the model's input, next to the AIS data and the session
    // context.
    return ToolRun::of(fishing_conditions_tool(turn.ais, data_context(scope), input, turn.map.date));
}

ToolRun fishing_closures(ToolCallScope& scope, const nlohmann::json& input) {
    TurnContext& turn = *scope.turn;
    // When the map reports no bounds, this stays empty. The bounds are passed as west, south,
    // east, north, for example {105.0, 8.0, 110.0, 12.0}.
    std::optional<std::array<double, 4>> bounds;
    if (turn.map.bounds) bounds = std::array<double, 4>{turn.map.bounds->west, turn.map.bounds->south,
                                                        turn.map.bounds->east, turn.map.bounds->north};
    return ToolRun::of(fishing_closures_tool(data_context(scope), input, turn.map.date, bounds));
}

ToolRun user_guide(ToolCallScope& scope, const nlohmann::json& input) {
    // The guide tool gives a Result rather than a ToolResult, so the unwrapping is done here. An
    // error's text becomes a failed run.
    Result<GuideToolResult> result = app_guide_tool(scope.turn->guide, scope.language, input);
    if (!result) return ToolRun::failure(std::move(result).take_error().text);
    return ToolRun::success(std::move(result->summary), std::move(result->value));
}

ToolRun saved_zones(ToolCallScope& scope, const nlohmann::json&) {
    // The chat's zone is passed so the listed zone that matches it can be marked.
    return ToolRun::of(list_fishing_zones_tool(data_context(scope), scope.turn->map.zone));
}

ToolRun zone_conditions(ToolCallScope& scope, const nlohmann::json& input) {
    const MapContext& map = scope.turn->map;
    return ToolRun::of(zone_conditions_tool_call(data_context(scope), input, map.zone, map.date));
}

// A chart or map card: into the parts and to the page, then as any result.
ToolRun artifact_card(Result<ArtifactToolOutput> output) {
    // On failure the run carries no artifact, so nothing reaches the parts or the page.
    if (!output) return ToolRun::failure(std::move(output).take_error().text);
    ToolRun run = ToolRun::success(std::move(output->summary), std::move(output->result));
    // The event receives a copy before the part takes the moved value. In the other order, the
    // event would be left with a moved-from artifact.
    run.artifact_event = output->artifact;
    run.artifact_part = std::move(output->artifact);
    return run;
}

ToolRun chart(ToolCallScope& scope, const nlohmann::json& input) { return artifact_card(show_chart_tool(input, scope.language)); }

ToolRun mini_map(ToolCallScope& scope, const nlohmann::json& input) { return artifact_card(show_map_tool(input, scope.language)); }

ToolRun move_map(ToolCallScope& scope, const nlohmann::json& input) {
    // Each map action is sent to the page as soon as the tool asks for it, during the call itself.
    const SendMapAction send = [&events = scope.events](const nlohmann::json& action) { events.map_action(action); };
    return ToolRun::of(show_on_map_tool(input, scope.language, scope.turn->map, send));
}

// The stored card joins the parts; the page's card goes with map_action.
ToolRun propose_view(ToolCallScope& scope, const nlohmann::json& input) {
    const MapContext& map = scope.turn->map;
    // A null pointer stands for a map with no workspace context. Today's local date is handed in
    // from here.
    Result<ProposalToolOutput> output =
        propose_map_view_tool(input, map.workspace ? &*map.workspace : nullptr, scope.language, local_today());
    if (!output) return ToolRun::failure(std::move(output).take_error().text);
    // One card becomes two shapes: the stored one goes into the conversation parts, and the shown
    // one goes out as the map_action event.
    auto [stored, shown] = proposal_variants(output->card);
    ToolRun run = ToolRun::success(std::move(output->summary), std::move(output->result));
    run.artifact_part = std::move(stored);
    run.map_action_event = std::move(shown);
    return run;
}

// Each name here must match a name in assistant_tool_list, because the model calls tools by their
// catalogued names.
constexpr std::array kTools = {
    ToolEntry{"get_own_vessel_position", own_vessel_position},
    ToolEntry{"list_nearby_vessels", nearby_vessels},
    ToolEntry{"get_fishing_conditions", fishing_conditions},
    ToolEntry{"get_fishing_closures", fishing_closures},
    ToolEntry{"get_zone_conditions", zone_conditions},
    ToolEntry{"list_fishing_zones", saved_zones},
    ToolEntry{"app_guide", user_guide},
    ToolEntry{"save_fishing_spot", save_spot},
    ToolEntry{"update_fishing_spot", update_spot},
    ToolEntry{"delete_fishing_spot", delete_spot},
    ToolEntry{"list_fishing_spots", list_spots},
    ToolEntry{"show_chart", chart},
    ToolEntry{"show_map", mini_map},
    ToolEntry{"show_on_map", move_map},
    ToolEntry{"propose_map_view", propose_view},
};

// The fish charged and the balance are copied whether the turn failed or succeeded, so charges
// made before a failure are still reported.
TurnOutcome outcome_of(TurnEnd end) {
    TurnOutcome outcome;
    outcome.fish_charged = end.fish_charged;
    outcome.fish_balance = end.fish_balance;
    if (end.failure) {
        // A failure keeps its text and any billing detail, and these become the outcome's
        // TurnFailure.
        outcome.result = TurnFailure{std::move(end.failure->text), std::move(end.failure->billing)};
    } else {
        // A success carries the model, the stop reason, the token usage and whether the turn was
        // cancelled.
        outcome.result = TurnSuccess{std::move(end.model), std::move(end.stop_reason), end.usage, end.cancelled};
    }
    return outcome;
}

}  // namespace

// The span views a namespace-scope constexpr array, so it stays valid for the whole program.
std::span<const ToolEntry> assistant_tools() { return kTools; }

TurnOutcome run_assistant_turn(TurnContext& turn, const TurnSetup& setup) {
    const TurnEvents events{&turn.app, turn.request_id};

    std::vector<nlohmann::json> input;
    // The context message comes first and uses setup.now(), so an injected clock also fixes the
    // time written into the context.
    input.push_back(message_item("developer", context_message(turn.map, turn.language, turn.ais, turn.spots, setup.now())));
    std::vector<RoleText> history;
    history.reserve(turn.history.size());
    // The turn's history is reshaped into role and text pairs, and history_items turns them into
    // input items in the same order.
    for (const HistoryItem& item : turn.history) history.push_back(RoleText{item.role, item.text});
    for (nlohmann::json& item : history_items(history)) input.push_back(std::move(item));
    // The question goes last, after the history.
    input.push_back(question_item(turn.question));

    // The full URL is the backend base plus the responses path. The conversation id, turn id and
    // event size limit travel with each request.
    const GatewayTarget target{setup.client, backend_base_url() + "/api/v1/ai/responses", turn.conversation_id,
                               turn.turn_id, setup.max_event_bytes};
    const StreamTurn stream{turn.parts, events, turn.cancel, turn.language};
    ToolCallScope scope{&turn, turn.parts, events, turn.language};
    // The exchange lambda captures turn, target and stream by reference. All three live in this
    // function until run_turn_loop returns.
    TurnLoop loop{scope,
                  turn.cancel,
                  setup.tools,
                  [&](const nlohmann::json& body) { return exchange_with_gateway(turn.auth, target, body, stream); },
                  std::move(input),
                  gateway_tool_list(assistant_tool_list()),
                  turn.turn_id};
    return outcome_of(run_turn_loop(loop));
}

TurnOutcome run_assistant_turn(TurnContext& turn) {
    // The shared gateway client, the system clock and this file's kTools table.
    return run_assistant_turn(turn, TurnSetup{gateway_client(), system_clock_now, assistant_tools()});
}

}  // namespace sondrel
