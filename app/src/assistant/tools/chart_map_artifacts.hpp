// Charts and mini maps that the assistant draws inside the chat. The model
// describes the card (chart kind, labels and series; points and lines) and
// this builds the artifact: the JSON object that the page draws at once and
// that stays a part of the stored answer. Every list the model sends is cut
// to a fixed size before it is looked at, so no card, stored message or
// event can grow without bound; entries that make no sense (a latitude of
// 91, a text where a number belongs) are skipped or become gaps, and only a
// card with nothing to draw, or series that do not fit the labels, fails.
#pragma once

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "sondrel_auth/ui_language.hpp"

namespace sondrel {

struct ArtifactToolOutput {
    std::string summary;       // for the tool chip
    nlohmann::json result;     // for the model: artifact_id, shown
    nlohmann::json artifact;   // the card, for the message parts and the page
};

// show_chart: kind, title, x labels, series, axis labels and unit.
Result<ArtifactToolOutput> show_chart_tool(const nlohmann::json& arguments, UiLanguage language);

// show_map: title, points (own, vessel, spot, hotspot or point) and lines.
Result<ArtifactToolOutput> show_map_tool(const nlohmann::json& arguments, UiLanguage language);

// The body of whichever of show_chart and show_map `tool` names; nothing
// for any other tool name.
std::optional<Result<ArtifactToolOutput>> chart_map_artifact(std::string_view tool, const nlohmann::json& arguments,
                                                             UiLanguage language);

}  // namespace sondrel
