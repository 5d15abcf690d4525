/*
 * Serves the zone tools for the assistant. It lists the account's saved zones as compact JSON
 * entries, flagging the one attached to the chat. It reads a saved zone's GeoJSON into a validated
 * ZonePolygon. It also decides which zone get_zone_conditions runs on: no zone_id means the chat's
 * zone, an id equal to the attached saved zone reuses the chat's points without a request, and any
 * other id is fetched from the server. Once a zone is resolved, the species list falls back to the
 * defaults, the date is read from the arguments or the map, and the call goes to
 * zone_conditions_tool.
 */
#include "assistant/tools/zone_tools.hpp"

#include <variant>

#include "assistant/gateway/json_members.hpp"
#include "assistant/geo/position_text.hpp"
#include "assistant/tools/data_tool_args.hpp"
#include "assistant/tools/summary_text.hpp"
#include "assistant/tools/tool_numbers.hpp"
#include "assistant/tools/zone_conditions.hpp"
#include "json/json_parser.hpp"
#include "json/to_nlohmann.hpp"
#include "sondrel_auth/localized_text.hpp"
#include "sondrel_auth/session.hpp"
#include "sondrel_zones/fetch_zones.hpp"
#include "sondrel_zones/zone_id.hpp"
#include "text/unicode_text.hpp"

namespace sondrel {
namespace {

// A text id as it is, any other JSON value as its compact text.
std::optional<std::string> id_text(const nlohmann::json* value) {
    if (value == nullptr) return std::nullopt;
    if (value->is_string()) return value->get<std::string>();
    // A numeric id such as 42 becomes the text "42". This lets it be compared with the chat's
    // string id and sent as text.
    return value->dump();
}

// The chat's zone id, only for a saved (not drawn) zone that has one.
std::optional<std::string> chat_zone_id(const std::optional<ZoneContext>& chat_zone) {
    // A zone still being drawn never counts as attached, whatever id it carries.
    if (!chat_zone || chat_zone->drawn || !chat_zone->id) return std::nullopt;
    return chat_zone->id;
}

nlohmann::json zone_entry(const nlohmann::json& zone, const std::optional<std::string>& attached) {
    const nlohmann::json* z = zone.is_object() ? &zone : nullptr;
    const std::optional<std::string> id = id_text(member(z, "id"));
    const nlohmann::json* area = member(z, "areaKm2");
    const nlohmann::json* lat = member(z, "centroidLat");
    const nlohmann::json* lon = member(z, "centroidLon");
    nlohmann::json centre = nullptr;
    // The centre is given only when both coordinates are numbers, rounded to 5 decimals
    // (10.1234567 becomes 10.12346) and also formatted as degrees and minutes.
    if (lat != nullptr && lon != nullptr && lat->is_number() && lon->is_number()) {
        const double la = lat->get<double>();
        const double lo = lon->get<double>();
        centre = {{"lat", number_or_null(round_half_away(la, 5))},
                  {"lon", number_or_null(round_half_away(lo, 5))},
                  {"position_dm", format_position_dm(la, lo)}};
    }
    const nlohmann::json* summary = member(z, "latestSummary");
    // The area is rounded to one decimal. attached_to_chat is true only when both ids exist and
    // their texts match.
    return {{"area_km2", area != nullptr && area->is_number() ? number_or_null(round_half_away(area->get<double>(), 1))
                                                              : nlohmann::json(nullptr)},
            {"attached_to_chat", id.has_value() && attached.has_value() && *id == *attached},
            {"centre", std::move(centre)},
            {"has_summary", summary != nullptr && !summary->is_null()},
            {"id", text_or_null(id)},
            {"name", copy_member(z, "name")},
            {"note", copy_member(member(z, "metadata"), "note")},
            {"updated_at", copy_member(z, "updatedAt")}};
}

// One message covers every way a saved zone's geometry can be unusable.
Error no_polygon() { return Error{"the saved zone has no polygon"}; }

}  // namespace

ToolResult list_fishing_zones_tool(const DataApiContext& data, const std::optional<ZoneContext>& chat_zone) {
    const UiLanguage language = data.language;
    FetchedZones fetched = fetch_zones(data.auth, language, data.stop_when);
    if (const auto* access = std::get_if<ZonesAccess>(&fetched)) {
        // A stop can surface as an access outcome, so it is checked here and the tool ends stopped
        // rather than reporting an access error.
        if (data.stopped()) return tool_stopped();
        return Error{zones_access_message(*access, language)};
    }
    if (const auto* failure = std::get_if<ZoneFailure>(&fetched)) return Error{failure->message};
    const std::vector<nlohmann::json>& zones = std::get<ZoneList>(fetched).zones;
    const std::optional<std::string> attached = chat_zone_id(chat_zone);
    nlohmann::json entries = nlohmann::json::array();
    // At most kMaxListedZones entries are built, so the count in the summary is the number listed,
    // not the account's total.
    for (std::size_t i = 0; i < zones.size() && i < kMaxListedZones; ++i) entries.push_back(zone_entry(zones[i], attached));
    const std::size_t count = entries.size();
    static constexpr FiveLanguageText kSummary{"{} vùng đã lưu", "{} saved zones", "เขตที่บันทึกไว้ {} เขต",
                                               "{} 个已保存的渔区", "{} 個已儲存的漁區"};
    return ToolOutput{fill_placeholders(pick_language(language, kSummary), {std::to_string(count)}),
                      {{"count", count}, {"zones", std::move(entries)}}};
}

Result<ZonePolygon> zone_from_saved(const nlohmann::json& zone) {
    if (!zone.is_object()) return no_polygon();
    const std::optional<std::string> id = id_text(member(&zone, "id"));
    std::optional<std::string> name;
    if (const nlohmann::json* given = member(&zone, "name"); given != nullptr && given->is_string()) {
        name = given->get<std::string>();
    }
    const nlohmann::json* geo = member(&zone, "polygonGeoJson");
    if (geo == nullptr) return no_polygon();
    nlohmann::json value;
    // polygonGeoJson may arrive as a JSON text or as an already parsed object. Only the text form
    // goes through the strict parser.
    if (geo->is_string()) {
        // The strict reader: bounded nesting, no duplicate keys.
        Result<json::Value> parsed = json::parse_json(geo->get_ref<const std::string&>());
        if (!parsed) return no_polygon();
        value = nlohmann::json(json::to_ordered_json(*parsed));
    } else {
        value = *geo;
    }
    if (!value.is_object()) return no_polygon();
    const nlohmann::json* geometry = &value;
    // A Feature is unwrapped one level to its geometry. A geometry without a type falls through
    // and is refused below.
    if (const nlohmann::json* type = member(geometry, "type"); type != nullptr && *type == "Feature") {
        geometry = member(geometry, "geometry");
        if (geometry == nullptr || !geometry->is_object()) return no_polygon();
    }
    const nlohmann::json* type = member(geometry, "type");
    const nlohmann::json* coordinates = member(geometry, "coordinates");
    const nlohmann::json* ring = nullptr;
    auto first = [](const nlohmann::json* v) -> const nlohmann::json* {
        return v != nullptr && v->is_array() && !v->empty() ? &(*v)[0] : nullptr;
    };
    if (type != nullptr && *type == "Polygon") {
        // Only the first (outer) ring is read, so holes are ignored. For a MultiPolygon, only the
        // first polygon's outer ring is read.
        ring = first(coordinates);
    } else if (type != nullptr && *type == "MultiPolygon") {
        ring = first(first(coordinates));
    }
    if (ring == nullptr || !ring->is_array()) return no_polygon();
    Ring positions;
    for (const auto& element : *ring) {
        // Positions are read as [lon, lat]. Anything past the second number is ignored, and
        // malformed elements are skipped rather than failing; validation then decides whether
        // enough remain.
        if (element.is_array() && element.size() >= 2 && element[0].is_number() && element[1].is_number()) {
            positions.push_back({element[0].get<double>(), element[1].get<double>()});
        }
    }
    return validate_zone_polygon(id, name, positions);
}

ToolResult zone_conditions_tool_call(const DataApiContext& data, const nlohmann::json& arguments,
                                     const std::optional<ZoneContext>& chat_zone,
                                     const std::optional<std::string>& map_date) {
    const UiLanguage language = data.language;
    std::string zone_id;
    if (const nlohmann::json* given = member(&arguments, "zone_id"); given != nullptr && given->is_string()) {
        zone_id = std::string(trim_white_space(given->get_ref<const std::string&>()));
    }
    // Every branch below either assigns zone or returns, so this empty error is never returned.
    Result<ZonePolygon> zone = Error{""};
    const std::optional<std::string> attached = chat_zone_id(chat_zone);
    if (zone_id.empty()) {
        // Without a zone_id or an attached zone there is nothing to work on, so the model gets a
        // localized hint.
        if (!chat_zone) {
            return Error{localized(language,
                                   "Chưa có vùng nào được chọn. Vẽ một vùng trên bản đồ, chọn vùng trong bảng Vùng "
                                   "đánh bắt, hoặc nói tên vùng đã lưu.",
                                   "No zone is selected. Draw a zone on the map, pick one in the fishing-zone panel, "
                                   "or name a saved zone.",
                                   "ยังไม่ได้เลือกเขต วาดเขตบนแผนที่ เลือกเขตในแผงเขตทำประมง หรือบอกชื่อเขตที่บันทึกไว้")};
        }
        zone = zone_from_context(*chat_zone);
    } else if (attached && zone_id == *attached) {
        zone = zone_from_context(*chat_zone);
    } else {
        // The id is checked before it is placed into the request path.
        if (!is_valid_zone_id(zone_id)) {
            return Error{localized(language, "Mã vùng không hợp lệ.", "Invalid zone id.", "รหัสเขตไม่ถูกต้อง")};
        }
        const AuthedReply reply =
            authed_request(data.auth, "GET", "/api/v1/fishing-zones/" + zone_id, std::nullopt, std::nullopt,
                           data.stop_when);
        // A stop is reported before sign-in or reachability problems, so a cancelled turn always
        // ends stopped.
        if (reply.state == AuthedReply::State::stopped) return tool_stopped();
        if (reply.state == AuthedReply::State::signed_out) {
            return Error{zones_access_message(ZonesAccess::signed_out, language)};
        }
        if (reply.state == AuthedReply::State::unreachable) {
            return Error{zones_access_message(ZonesAccess::unreachable, language)};
        }
        // Any non-200 reply is turned into a message from its status and body.
        if (reply.reply.status != 200) return Error{zone_error_message(reply.reply.status, reply.reply.body, language)};
        const nlohmann::json* result = member(&reply.reply.body, "result");
        if (result == nullptr) return Error{"unexpected zone answer"};
        zone = zone_from_saved(*result);
    }
    // A polygon error, from either the chat zone or a saved one, is returned as the tool's error.
    if (!zone) return std::move(zone).take_error();

    std::vector<std::string> species = tool_species_ids_arg(arguments);
    // An empty or missing species argument falls back to the default species list.
    if (species.empty()) species = default_zone_species();
    const std::optional<std::string> date = tool_date_arg(arguments, map_date);
    return zone_conditions_tool(*zone, species, date, data);
}

}  // namespace sondrel
