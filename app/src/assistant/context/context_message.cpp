/*
 * Builds the English developer message from a set of facts: each fact gives at most one line (the
 * workspace gives several), added in a fixed order and joined with line breaks. Each helper turns
 * one part of the page's map state into a line or into nothing, so a bad or empty part costs its
 * line and never the message. The overload that reads the stores gathers the own vessel and the
 * book size first and keeps a failed read as an error, and the fact-based overload then leaves
 * that line out.
 */
#include "assistant/context/context_message.hpp"

#include <array>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "assistant/context/clean_text.hpp"
#include "assistant/context/workspace_text.hpp"
#include "assistant/geo/fixed_text.hpp"
#include "assistant/geo/position_text.hpp"
#include "assistant/geo/zone_geometry.hpp"
#include "assistant/tools/tool_args.hpp"
#include "assistant/tools/zone_polygon.hpp"
#include "text/unicode_text.hpp"

namespace sondrel {

namespace {

// At most this many valid boxes are listed.
constexpr std::size_t kMaxAreaBoxes = 8;
constexpr std::size_t kMaxAreaNameChars = 80;

// "%Y-%m-%d %H:%M" in UTC, written without the locale.
std::string utc_minute_text(UtcTime now) {
    // Rounds down to a whole second, so the minute written is the one the instant lies in, also
    // before the epoch.
    const std::time_t seconds =
        static_cast<std::time_t>(std::chrono::floor<std::chrono::seconds>(now).time_since_epoch().count());
    std::tm parts{};
    // gmtime_r gives the calendar fields in UTC whatever the process time zone is; tm_year counts
    // from 1900 and tm_mon from 0, hence the additions below.
    gmtime_r(&seconds, &parts);
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min);
    return text;
}

std::vector<NamedIdView> views_of(const std::vector<NamedId>& list) {
    std::vector<NamedIdView> views;
    views.reserve(list.size());
    for (const NamedId& entry : list) views.push_back(NamedIdView{entry.id, entry.name});
    return views;
}

std::string in_quotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

// None when zone_from_context refuses the zone, which drops the zone line. A saved zone without an
// id shows "zone_id -"; the area is rounded to whole km² and the centre is given in decimal
// degrees and in degrees and minutes.
std::optional<std::string> zone_line(const ZoneContext& zone) {
    Result<ZonePolygon> polygon = zone_from_context(zone);
    if (!polygon) return std::nullopt;
    std::string label;
    if (polygon->saved) {
        label = "saved zone " + in_quotes(polygon->name) + " (zone_id " + (polygon->id ? *polygon->id : "-") + ")";
    } else {
        label = "zone " + in_quotes(polygon->name) + " the user is drawing on the map (not saved)";
    }
    const LatLon centre = zone_interior_centroid(polygon->ring);
    return "Zone attached to this chat: " + label + ", about " + fixed_text(polygon_area_km2(polygon->ring), 0) +
           " km², centre lat " + fixed_text(centre.lat, 4) + ", lon " + fixed_text(centre.lon, 4) + " (" +
           format_position_dm(centre.lat, centre.lon) + "), " + std::to_string(polygon->ring.size()) +
           " vertices. " + in_quotes("This zone") + " refers to it; get_zone_conditions without zone_id reads it.";
}

// Depth is read as a magnitude, so -10.4 and 10.4 both give "10 m"; a missing or non-finite depth,
// or one within 1.5 m of zero such as 1.2, reads "surface".
std::string depth_text(const std::optional<double>& depth) {
    if (depth && std::isfinite(*depth) && std::abs(*depth) > 1.5) return fixed_text(std::abs(*depth), 0) + " m";
    return "surface";
}

// Exactly two ASCII capitals: "VN" passes, "vn" and "VNM" do not.
bool is_country_code(std::string_view code) {
    return code.size() == 2 && code[0] >= 'A' && code[0] <= 'Z' && code[1] >= 'A' && code[1] <= 'Z';
}

std::optional<std::string> area_line(const AccountArea& area) {
    std::string boxes;
    std::size_t taken = 0;
    for (const auto& box : area.boxes) {
        // The limit is checked before validity, so only boxes that pass count toward the 8 and an
        // invalid box never takes a place.
        if (taken == kMaxAreaBoxes) break;
        const std::array<double, 4> values = {box.west, box.south, box.east, box.north};
        if (!is_valid_bbox(values)) continue;
        if (taken > 0) boxes += ", ";
        boxes += bbox_text(values);
        ++taken;
    }
    // With no valid box the whole line is dropped, even when a name is set.
    if (taken == 0) return std::nullopt;

    std::string label;
    if (area.name) label = clean_text(*area.name, kMaxAreaNameChars);
    // The region slug is the fallback only when the cleaned name is empty, for example a name made
    // only of white space.
    if (label.empty() && area.region) {
        if (std::optional<std::string> slug = checked_slug(*area.region)) label = *slug;
    }
    if (!label.empty()) label += " ";

    std::string country;
    if (area.country) {
        // The code is trimmed first, so " VN " still passes; anything else leaves the country part
        // out.
        const std::string_view code = trim_white_space(*area.country);
        if (is_country_code(code)) country = " (country " + std::string(code) + ")";
    }
    return "- Account sea region: " + label + boxes + country +
           "; data outside it is not available (no layers, values or places there).";
}

std::optional<std::string> locked_line(const ProposeOptions& options) {
    std::vector<std::string> locked;
    // Only the first 40 locked ocean ids are looked at, and ids that fail checked_slug are
    // dropped, so fewer may be listed.
    const std::size_t count = std::min(options.ocean_locked.size(), kMaxListedEntries);
    for (std::size_t i = 0; i < count; ++i) {
        if (std::optional<std::string> slug = checked_slug(options.ocean_locked[i])) locked.push_back(*slug);
    }
    if (options.species_locked) locked.emplace_back("fish species layers");
    if (options.weather_locked) locked.emplace_back("weather layers");
    if (locked.empty()) return std::nullopt;
    std::string list;
    for (const std::string& entry : locked) {
        if (!list.empty()) list += ", ";
        list += entry;
    }
    return "Locked by the user's plan (never switched on; propose only when the user asks for them): " + list + ".";
}

}  // namespace

// The vietnamese case falls out of the switch to the last return, which also answers for any value
// no case matches.
const char* language_name(UiLanguage language) {
    switch (language) {
        case UiLanguage::english:
            return "English (en)";
        case UiLanguage::thai:
            return "Thai (th)";
        case UiLanguage::simplified_chinese:
            return "Simplified Chinese (zh-CN)";
        case UiLanguage::traditional_chinese:
            return "Traditional Chinese (zh-TW)";
        case UiLanguage::vietnamese:
            break;
    }
    return "Vietnamese (vi)";
}

// The heading, ocean, species and weather lines are always written; ocean layers that fail
// layer_text are skipped, and an empty list reads "none".
std::vector<std::string> workspace_lines(const WorkspaceContext& workspace) {
    std::vector<std::string> lines;
    lines.emplace_back("Map workspace on screen:");

    std::string layers;
    const std::size_t count = std::min(workspace.ocean.size(), kMaxListedEntries);
    for (std::size_t i = 0; i < count; ++i) {
        const WorkspaceLayer& layer = workspace.ocean[i];
        const std::optional<std::string> text =
            layer_text(layer.id, layer.name, layer.unit, layer.presentation, layer.depth);
        if (!text) continue;
        if (!layers.empty()) layers += "; ";
        layers += *text;
    }
    lines.push_back("- Ocean layers, top first: " + (layers.empty() ? std::string("none") : layers) + "; depth " +
                    depth_text(workspace.depth) + ".");
    lines.push_back("- Fish species layers: " + named_id_list_text(views_of(workspace.species)) + ".");
    lines.push_back("- Weather layers: " + named_id_list_text(views_of(workspace.weather)) + ".");
    // closures is optional: absent gives no line, present gives "on" or "off".
    if (workspace.closures) {
        lines.emplace_back(*workspace.closures ? "- Fishing closures overlay: on." : "- Fishing closures overlay: off.");
    }
    // The preset line needs an id that passes as a slug.
    if (workspace.preset && checked_slug(workspace.preset->id)) {
        lines.push_back("- Workspace preset last picked: " +
                        named_id_list_text({NamedIdView{workspace.preset->id, workspace.preset->name}}) + ".");
    }
    if (workspace.area) {
        if (std::optional<std::string> line = area_line(*workspace.area)) lines.push_back(std::move(*line));
    }
    // The ids offered for propose_map_view are listed only when options exist and offer at least
    // one.
    if (workspace.options && !workspace.options->ocean.empty()) {
        lines.push_back("propose_map_view ocean_layers ids: " + named_id_list_text(views_of(workspace.options->ocean)) +
                        ".");
    }
    if (workspace.options) {
        if (std::optional<std::string> line = locked_line(*workspace.options)) lines.push_back(std::move(*line));
    }
    return lines;
}

// The time and language lines always come first; the map lines follow only when a map is given,
// then the vessel and book lines.
std::string context_message(const ContextFacts& facts) {
    std::vector<std::string> lines;
    lines.push_back("Current context (UTC " + utc_minute_text(facts.now) + "; Vietnam and Thailand are UTC+7).");
    lines.push_back(std::string("Interface language: ") + language_name(facts.language) +
                    ". Reply in this language.");
    if (facts.map != nullptr) {
        const MapContext& map = *facts.map;
        if (map.center) {
            lines.push_back("Map centre in view: lat " + fixed_text(map.center->lat, 5) + ", lon " +
                            fixed_text(map.center->lon, 5) + " (" +
                            format_position_dm(map.center->lat, map.center->lon) + "), zoom " +
                            fixed_text(map.zoom.value_or(0.0), 1) + ".");
        }
        if (map.bounds) {
            const BoundingBox& b = *map.bounds;
            lines.push_back("Map bounds: west " + fixed_text(b.west, 3) + ", south " + fixed_text(b.south, 3) +
                            ", east " + fixed_text(b.east, 3) + ", north " + fixed_text(b.north, 3) + ".");
        }
        if (map.picked) {
            lines.push_back("Point the user picked on the map: lat " + fixed_text(map.picked->lat, 5) + ", lon " +
                            fixed_text(map.picked->lon, 5) + " (" +
                            format_position_dm(map.picked->lat, map.picked->lon) + ").");
        }
        if (map.date) lines.push_back("Date selected on the map timeline: " + *map.date + ".");
        if (map.zone) {
            if (std::optional<std::string> line = zone_line(*map.zone)) lines.push_back(std::move(*line));
        }
        if (map.workspace) {
            for (std::string& line : workspace_lines(*map.workspace)) lines.push_back(std::move(line));
        }
    }
    // own_vessel holds a read result: a failed read writes no line, and a successful read without
    // a position writes the "No own-vessel" line.
    if (facts.own_vessel) {
        if (const std::optional<AisTarget>& own = *facts.own_vessel) {
            lines.push_back("Latest own-vessel AIS position: MMSI " + std::to_string(own->mmsi) + ", lat " +
                            fixed_text(own->lat, 5) + ", lon " + fixed_text(own->lon, 5) + ", at " +
                            own->position_at + ".");
        } else {
            lines.emplace_back("No own-vessel AIS position on this computer yet.");
        }
    }
    // A failed book read writes no line; a count of zero still writes one.
    if (facts.spot_count) {
        lines.push_back("The fishing-ground book has " + std::to_string(*facts.spot_count) + " entries.");
    }

    std::string message;
    // No break follows the last line, so lines a and b give "a\nb".
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) message += "\n";
        message += lines[i];
    }
    return message;
}

std::string context_message(const MapContext& map, UiLanguage language, const AisStore& ais,
                            const SpotStore& spots, UtcTime now) {
    ContextFacts facts;
    facts.now = now;
    facts.language = language;
    // facts keeps only the address of map, which is used before this call returns.
    facts.map = &map;
    facts.own_vessel = latest_own_position(ais);
    Result<std::vector<FishingSpot>> book = list_spots(spots);
    if (book) {
        facts.spot_count = book->size();
    } else {
        // The error is kept in spot_count instead of ending the call, so only the book line is
        // lost.
        facts.spot_count = std::move(book).take_error();
    }
    return context_message(facts);
}

}  // namespace sondrel
