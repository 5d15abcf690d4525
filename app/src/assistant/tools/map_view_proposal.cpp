/*
 * Builds the map-view proposal card from the model's arguments. Title and reason are required.
 * Every other part is filtered: the preset, species and weather ids against fixed tables (weather
 * also against the layers on screen), ocean ids against a slug check and the workspace's options,
 * the date against a window around today, and the center against the globe. Each Selection keeps
 * the first ids up to its cap and ignores repeats. Every refused or surplus entry goes into one
 * dropped list that is returned to the model. The call fails only when nothing survives, and
 * proposal_variants then gives the stored and sent forms of one card.
 */
#include "assistant/tools/map_view_proposal.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

#include "assistant/tools/artifact_id.hpp"
#include "assistant/tools/calendar_date.hpp"
#include "assistant/tools/tool_args.hpp"
#include "assistant/tools/tool_numbers.hpp"
#include "sondrel_auth/localized_text.hpp"
#include "text/unicode_text.hpp"

namespace sondrel {
namespace {

// Length limits passed to tool_text_arg for the title, reason, preset and date arguments; kIdChars
// also cuts each id as it is reported back in the dropped list.
constexpr std::size_t kProposalTitleChars = 80;
constexpr std::size_t kReasonChars = 300;
constexpr std::size_t kIdChars = 48;
constexpr std::size_t kDateChars = 20;
// Caps on how many ids of each kind one card may carry; ids past a cap are reported as dropped
// rather than silently lost.
constexpr std::size_t kMaxOceanLayers = 6;
constexpr std::size_t kMaxSpecies = 7;
constexpr std::size_t kMaxWeatherLayers = 4;
// A center's zoom defaults to 8 when absent and is clamped to 3..14, so a requested zoom of 20
// becomes 14.
constexpr double kProposalDefaultZoom = 8.0;
constexpr double kProposalMinZoom = 3.0;
constexpr double kProposalMaxZoom = 14.0;
// The proposed day must lie from three days before the caller's today to seven days after, both
// ends included: seven days ahead is kept, eight days ahead is dropped.
constexpr int kDaysBefore = 3;
constexpr int kDaysAfter = 7;

constexpr std::array<std::string_view, 5> kPresets = {"ws-tuna", "ws-small-pelagic", "ws-squid", "ws-weather",
                                                      "ws-boundaries"};
constexpr std::array<std::string_view, 7> kSpeciesLayers = {"ca_noi_nho", "ca_ngu_dai_duong", "ca_ngu_vay_vang",
                                                            "ca_thu",     "ca_chich",         "muc",
                                                            "ca_bac_ma"};
constexpr std::array<std::string_view, 10> kWeatherLayers = {
    "wave-heights", "swell-heights", "wind-speeds", "wind-gusts", "radar",
    "precip",       "satellite-geocolor", "tropical-cyclones", "lightning-strikes", "pressure-msl"};

// Sent to the model in the result, so that it describes the card as a suggestion awaiting the user
// and does not propose twice.
constexpr const char* kNote =
    "The user sees this proposal as a card with an Apply button and decides. Nothing changed on the map. Do not "
    "say it was applied; do not propose again in this answer.";

template <std::size_t N>
bool in_table(const std::array<std::string_view, N>& table, std::string_view id) {
    return std::find(table.begin(), table.end(), id) != table.end();
}

bool contains(const std::vector<std::string>& list, std::string_view id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

// The trimmed, non-empty strings of the array under `key`, in order; other
// entries are ignored without being reported.
std::vector<std::string> requested_ids(const nlohmann::json& arguments, const char* key) {
    std::vector<std::string> ids;
    if (!arguments.is_object()) return ids;
    const auto found = arguments.find(key);
    if (found == arguments.end() || !found->is_array()) return ids;
    for (const auto& entry : *found) {
        if (!entry.is_string()) continue;
        const std::string_view trimmed = trim_white_space(entry.get_ref<const std::string&>());
        if (!trimmed.empty()) ids.emplace_back(trimmed);
    }
    return ids;
}

// Keeps at most limit_ distinct ids in first-offered order. The repeat check comes before the cap,
// so offering an id already chosen never adds it to dropped, even when the selection is full.
class Selection {
public:
    explicit Selection(std::size_t limit) : limit_(limit) {}

    // Takes an id that passed its checks; a repeat is ignored, a surplus one
    // dropped.
    void offer(const std::string& id, const std::string& reported, std::vector<std::string>& dropped) {
        if (contains(chosen_, id)) return;
        if (chosen_.size() < limit_) {
            chosen_.push_back(id);
        } else {
            dropped.push_back(reported);
        }
    }
    const std::vector<std::string>& chosen() const { return chosen_; }

private:
    std::size_t limit_;
    std::vector<std::string> chosen_;
};

// The form of an id shown in the dropped list: the trimmed request cut to kIdChars characters, so
// a long invented id cannot swell the model's result.
std::string reported_id(const std::string& trimmed) { return std::string(cut_chars(trimmed, kIdChars)); }

// The ocean ids a proposal may name, or none when every id is allowed.
std::optional<std::vector<std::string>> allowed_ocean_ids(const WorkspaceContext* workspace) {
    // No workspace, no options, or options that list no ocean layers at all mean no ocean filter.
    // Otherwise the allowed set joins options.ocean, options.ocean_locked and the workspace's
    // shown ocean layers.
    if (workspace == nullptr || !workspace->options) return std::nullopt;
    const ProposeOptions& options = *workspace->options;
    if (options.ocean.empty() && options.ocean_locked.empty()) return std::nullopt;
    std::vector<std::string> allowed;
    for (const NamedId& entry : options.ocean) allowed.push_back(entry.id);
    for (const std::string& id : options.ocean_locked) allowed.push_back(id);
    for (const WorkspaceLayer& layer : workspace->ocean) allowed.push_back(layer.id);
    return allowed;
}

// Weather entries of the workspace with a non-blank name and an id that passes checked_slug; these
// widen the fixed weather table for this request only.
std::vector<std::string> weather_on_screen(const WorkspaceContext* workspace) {
    std::vector<std::string> ids;
    if (workspace == nullptr) return ids;
    for (const NamedId& entry : workspace->weather) {
        if (trim_white_space(entry.name).empty()) continue;
        if (auto slug = checked_slug(entry.id)) ids.push_back(std::move(*slug));
    }
    return ids;
}

// Builds the error text. For example, dropped {"foo", "center"} gives "nothing to propose
// (dropped: foo, center): give a preset, …", and an empty list leaves out the parentheses.
std::string nothing_to_propose(const std::vector<std::string>& dropped) {
    std::string text = "nothing to propose";
    if (!dropped.empty()) {
        text += " (dropped: ";
        for (std::size_t i = 0; i < dropped.size(); ++i) {
            if (i > 0) text += ", ";
            text += dropped[i];
        }
        text += ")";
    }
    text += ": give a preset, ocean_layers, species, weather_layers, date or center with ids from the workspace "
            "context or the schema";
    return text;
}

}  // namespace

Result<ProposalToolOutput> propose_map_view_tool(const nlohmann::json& arguments, const WorkspaceContext* workspace,
                                                 UiLanguage language, std::chrono::year_month_day today) {
    const std::optional<std::string> title = tool_text_arg(arguments, "title", kProposalTitleChars);
    // Title and reason are checked before anything else is read, so their absence fails at once,
    // with no dropped list.
    if (!title) return Error{"title is required"};
    const std::optional<std::string> reason = tool_text_arg(arguments, "reason", kReasonChars);
    if (!reason) return Error{"reason is required"};

    std::vector<std::string> dropped;

    std::optional<std::string> preset = tool_text_arg(arguments, "preset", kIdChars);
    // An unknown preset is reported as given (already cut to kIdChars), and the card then gets a
    // null preset.
    if (preset && !in_table(kPresets, *preset)) {
        dropped.push_back(*preset);
        preset.reset();
    }

    const std::optional<std::vector<std::string>> allowed = allowed_ocean_ids(workspace);
    Selection ocean(kMaxOceanLayers);
    for (const std::string& requested : requested_ids(arguments, "ocean_layers")) {
        const std::optional<std::string> slug = checked_slug(requested);
        // An id that fails checked_slug, or that is absent from the allowed set when there is one,
        // is dropped under its reported form. The card carries the slug, not the raw text.
        if (!slug || (allowed && !contains(*allowed, *slug))) {
            dropped.push_back(reported_id(requested));
            continue;
        }
        ocean.offer(*slug, reported_id(requested), dropped);
    }

    Selection species(kMaxSpecies);
    for (const std::string& requested : requested_ids(arguments, "species")) {
        // The data tools' two squid ids share one map layer.
        const std::string id = (requested == "muc_noi" || requested == "muc_day") ? "muc" : requested;
        // The mapping runs before the table check, so "muc_noi" followed by "muc_day" both pass,
        // and the second becomes a repeat of "muc" that is ignored rather than dropped.
        if (!in_table(kSpeciesLayers, id)) {
            dropped.push_back(reported_id(requested));
            continue;
        }
        species.offer(id, reported_id(requested), dropped);
    }

    const std::vector<std::string> on_screen = weather_on_screen(workspace);
    Selection weather(kMaxWeatherLayers);
    for (const std::string& requested : requested_ids(arguments, "weather_layers")) {
        // Weather ids are compared exactly as trimmed, with no slug step; each must match a fixed
        // table entry or a slug shown on screen.
        if (!in_table(kWeatherLayers, requested) && !contains(on_screen, requested)) {
            dropped.push_back(reported_id(requested));
            continue;
        }
        weather.offer(requested, reported_id(requested), dropped);
    }

    std::optional<std::string> date;
    // A date that is given but unreadable or outside the window is reported as "date " plus the
    // text. A kept day is written back through format_calendar_date rather than copied from the
    // argument.
    if (const std::optional<std::string> given = tool_text_arg(arguments, "date", kDateChars)) {
        const std::optional<std::chrono::year_month_day> day = read_calendar_date(*given);
        const std::chrono::sys_days today_days{today};
        if (day && std::chrono::sys_days{*day} >= today_days - std::chrono::days{kDaysBefore} &&
            std::chrono::sys_days{*day} <= today_days + std::chrono::days{kDaysAfter}) {
            date = format_calendar_date(*day);
        } else {
            dropped.push_back("date " + *given);
        }
    }

    nlohmann::json center = nullptr;
    if (arguments.is_object()) {
        const auto given = arguments.find("center");
        // A center that is absent or not an object is ignored without a report; an object with
        // missing or off-globe coordinates is reported as "center".
        if (given != arguments.end() && given->is_object()) {
            const std::optional<double> lat = tool_number_arg(*given, "lat");
            const std::optional<double> lon = tool_number_arg(*given, "lon");
            if (lat && lon && std::fabs(*lat) <= 90.0 && std::fabs(*lon) <= 180.0) {
                const double zoom = std::clamp(tool_number_arg(*given, "zoom").value_or(kProposalDefaultZoom), kProposalMinZoom, kProposalMaxZoom);
                // Coordinates are rounded to five decimals and the zoom to one, so the card never
                // carries more precision than the map needs.
                center = {{"lat", round_half_away(*lat, 5)},
                          {"lon", round_half_away(*lon, 5)},
                          {"zoom", round_half_away(zoom, 1)}};
            } else {
                dropped.push_back("center");
            }
        }
    }

    // Dropped entries alone never make a card: if every part is empty, the call fails with the
    // text naming what was refused.
    if (!preset && ocean.chosen().empty() && species.chosen().empty() && weather.chosen().empty() && !date &&
        center.is_null()) {
        return Error{nothing_to_propose(dropped)};
    }

    const std::string id = new_proposal_id();
    // Absent parts stay in the card as null or empty arrays, so every card has the same keys.
    nlohmann::json card = {{"center", std::move(center)},
                           {"date", text_or_null(date)},
                           {"id", id},
                           {"oceanLayers", ocean.chosen()},
                           {"preset", text_or_null(preset)},
                           {"reason", *reason},
                           {"species", species.chosen()},
                           {"title", *title},
                           {"weatherLayers", weather.chosen()}};
    nlohmann::json result = {{"applied", false}, {"note", kNote}, {"proposal_id", id}, {"shown_as_card", true}};
    // "dropped" is added only when something was refused, so its presence alone tells the model
    // that part of the request did not pass.
    if (!dropped.empty()) result["dropped"] = dropped;
    std::string summary = localized(language, "Đề xuất:", "Proposed:", "ข้อเสนอ:") + " " + *title;
    return ProposalToolOutput{std::move(summary), std::move(result), std::move(card)};
}

// Copies the card twice, differing only in "type", so the stored answer and the map event carry
// the same id and fields.
std::pair<nlohmann::json, nlohmann::json> proposal_variants(const nlohmann::json& card) {
    nlohmann::json stored = card;
    stored["type"] = "proposal";
    nlohmann::json sent = card;
    sent["type"] = "propose";
    return {std::move(stored), std::move(sent)};
}

}  // namespace sondrel
