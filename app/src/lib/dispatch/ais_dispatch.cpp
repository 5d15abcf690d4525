// The AIS commands: each reads its arguments in the order given, then runs
// its body on the calling thread and answers before returning. ais_live is
// the map's poll (every two seconds) and reaches the store through the
// links' state, which holds the same store; set_own_mmsi and seed_demo take
// the links' state too, to hand the new own MMSI to the link workers.
#include "lib/dispatch/command_table.hpp"

#include <array>

#include "assistant/assistant_state.hpp"
#include "lib/ais_state.hpp"
#include "lib/commands/ais_commands.hpp"
#include "lib/dispatch/command_answer.hpp"
#include "lib/dispatch/command_args.hpp"
#include "links/links_manager.hpp"

namespace sondrel {

namespace {

using links::LinksState;
using webview::Invocation;

// Looks up the AIS store and then the links' state. If either is not registered, the call is
// answered with the "state not managed" text for that key, and ais_status never runs.
void ais_status_command(Invocation& call) {
    const CommandArgs args(call);
    auto state = args.state<AisState>("state");
    if (refused(call, state)) return;
    auto links = args.state<LinksState>("links");
    if (refused(call, links)) return;
    answer(call, ais_status(**state, **links));
}

// The text argument is required. If it is absent or null, the call is answered "invalid args
// `text` for command `ingest_nmea`: …" and nothing is ingested.
void ingest_nmea_command(Invocation& call) {
    const CommandArgs args(call);
    auto state = args.state<AisState>("state");
    if (refused(call, state)) return;
    auto text = args.text("text");
    if (refused(call, text)) return;
    answer(call, ingest_nmea(**state, *text));
}

// Both bounds are required strings and are handed to list_vessels unparsed, so their format is
// checked there and not here.
void list_vessels_command(Invocation& call) {
    const CommandArgs args(call);
    auto state = args.state<AisState>("state");
    if (refused(call, state)) return;
    auto from = args.text("from");
    if (refused(call, from)) return;
    auto to = args.text("to");
    if (refused(call, to)) return;
    answer(call, list_vessels(**state, *from, *to));
}

// The arguments are read in the order state, mmsi, from, to, so the first bad one names the error.
// An empty mmsi array is accepted. A single element outside 0 to 4,294,967,295 refuses the whole
// list.
void load_tracks_command(Invocation& call) {
    const CommandArgs args(call);
    auto state = args.state<AisState>("state");
    if (refused(call, state)) return;
    auto mmsis = args.mmsi_list("mmsi");
    if (refused(call, mmsis)) return;
    auto from = args.text("from");
    if (refused(call, from)) return;
    auto to = args.text("to");
    if (refused(call, to)) return;
    answer(call, load_tracks(**state, *mmsis, *from, *to));
}

// An absent or null mmsi arrives at set_own_mmsi as an empty optional rather than a refusal. Only
// a value that is not a whole number in the u32 range is refused.
void set_own_mmsi_command(Invocation& call) {
    const CommandArgs args(call);
    auto state = args.state<AisState>("state");
    if (refused(call, state)) return;
    auto links = args.state<LinksState>("links");
    if (refused(call, links)) return;
    auto mmsi = args.optional_mmsi("mmsi");
    if (refused(call, mmsi)) return;
    answer(call, set_own_mmsi(**state, **links, *mmsi));
}

// Needs both states because the demo's own MMSI is passed on to the link workers through the
// links' state.
void seed_demo_command(Invocation& call) {
    const CommandArgs args(call);
    auto state = args.state<AisState>("state");
    if (refused(call, state)) return;
    auto links = args.state<LinksState>("links");
    if (refused(call, links)) return;
    answer(call, seed_demo(**state, **links));
}

// Takes only the store, so it answers even when the links' state is not registered.
void clear_history_command(Invocation& call) {
    const CommandArgs args(call);
    auto state = args.state<AisState>("state");
    if (refused(call, state)) return;
    answer(call, clear_history(**state));
}

// Reads no AIS store argument of its own. maxAgeMinutes may be absent or null, which gives none;
// any JSON number, fractional included, is accepted.
void ais_live_command(Invocation& call) {
    const CommandArgs args(call);
    auto links = args.state<LinksState>("links");
    if (refused(call, links)) return;
    auto max_age = args.optional_number("maxAgeMinutes");
    if (refused(call, max_age)) return;
    answer(call, ais_live(**links, *max_age));
}

// Looks up AssistantState, not AisState, under the key "state", so a missing assistant state is
// reported as field `state`.
void own_vessel_position_command(Invocation& call) {
    const CommandArgs args(call);
    auto state = args.state<AssistantState>("state");
    if (refused(call, state)) return;
    answer(call, own_vessel_position(**state));
}

// Every entry is a plain function, so each of these commands reads its arguments and answers on
// the thread that delivers the call. None of these names may also appear in another group.
constexpr std::array kAisCommands = {
    CommandEntry{"ais_status", ais_status_command},
    CommandEntry{"ingest_nmea", ingest_nmea_command},
    CommandEntry{"list_vessels", list_vessels_command},
    CommandEntry{"load_tracks", load_tracks_command},
    CommandEntry{"set_own_mmsi", set_own_mmsi_command},
    CommandEntry{"seed_demo", seed_demo_command},
    CommandEntry{"clear_history", clear_history_command},
    CommandEntry{"ais_live", ais_live_command},
    CommandEntry{"own_vessel_position", own_vessel_position_command},
};

}  // namespace

// The span points at a static array, so it stays valid for the whole run.
std::span<const CommandEntry> ais_commands() { return kAisCommands; }

}  // namespace sondrel
