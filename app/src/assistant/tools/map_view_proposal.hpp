// The assistant's map-view proposal: the model suggests a map setup (a
// workspace preset, ocean, fish-species and weather layers, a timeline day,
// a place to look at) and the user sees it as a card under the answer that
// they may apply. Nothing here changes the map. Every requested id is
// checked against fixed tables and against what the page said it can show,
// so a card never names a layer the page does not have or the user's plan
// locks; what does not pass is dropped and reported to the model, and the
// card is made of the rest.
#pragma once

#include <chrono>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "assistant/request/workspace_context.hpp"
#include "core/result.hpp"
#include "sondrel_auth/ui_language.hpp"

namespace sondrel {

struct ProposalToolOutput {
    std::string summary;    // for the tool chip
    nlohmann::json result;  // for the model
    nlohmann::json card;    // without its "type"; see proposal_variants
};

// propose_map_view. `workspace` is the request's, or null without one;
// `today` is the local date, taken by the caller just before the call.
Result<ProposalToolOutput> propose_map_view_tool(const nlohmann::json& arguments, const WorkspaceContext* workspace,
                                                 UiLanguage language, std::chrono::year_month_day today);

// The card as stored in the answer (type "proposal") and as sent to the map
// in the map_action event (type "propose"); both carry the same id.
std::pair<nlohmann::json, nlohmann::json> proposal_variants(const nlohmann::json& card);

}  // namespace sondrel
