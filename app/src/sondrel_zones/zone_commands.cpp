/*
 * Runs the page's saved-zone commands against the backend through authed_request. Listing goes
 * through fetch_zones and reshapes its three outcomes. Creating first builds a bounded body with
 * zone_create_body, and a value it rejects is never sent. Archiving first checks the id with
 * is_valid_zone_id before the id goes into the path. Non-2xx answers are worded by
 * zone_error_message, and failures to reach the backend by zones_access_message.
 */
#include "sondrel_zones/zone_commands.hpp"

#include <string>

#include "sondrel_auth/localized_text.hpp"
#include "sondrel_auth/session.hpp"
#include "sondrel_zones/fetch_zones.hpp"
#include "sondrel_zones/zone_id.hpp"
#include "sondrel_zones/zone_messages.hpp"
#include "text/unicode_text.hpp"

namespace sondrel {

namespace {

// Called only for states other than reply: signed_out keeps its own message, and every other state
// is told as unreachable.
Error access_error(AuthedReply::State state, UiLanguage language) {
    return Error{zones_access_message(
        state == AuthedReply::State::signed_out ? ZonesAccess::signed_out : ZonesAccess::unreachable, language)};
}

// Create and archive accept any 2xx status, while listing through fetch_zones accepts only 200.
bool is_success(std::uint16_t status) { return status >= 200 && status <= 299; }

}  // namespace

Result<nlohmann::ordered_json> sondrel_zones_list(AuthState& auth, UiLanguage language) {
    FetchedZones fetched = fetch_zones(auth, language);
    nlohmann::ordered_json answer;
    // Each zone is converted into ordered_json, so the answer keeps its keys in insertion order,
    // with signedIn before zones.
    if (auto* list = std::get_if<ZoneList>(&fetched)) {
        answer["signedIn"] = true;
        answer["zones"] = nlohmann::ordered_json::array();
        for (const nlohmann::json& zone : list->zones) answer["zones"].push_back(nlohmann::ordered_json(zone));
        return answer;
    }
    if (const auto* access = std::get_if<ZonesAccess>(&fetched)) {
        // Being signed out is not an error here: it answers signedIn false with no zones. Only an
        // unreachable backend becomes an Error.
        if (*access == ZonesAccess::unreachable) return Error{zones_access_message(*access, language)};
        answer["signedIn"] = false;
        answer["zones"] = nlohmann::ordered_json::array();
        return answer;
    }
    // Only ZoneFailure is left at this point, and its message is already worded.
    return Error{std::get<ZoneFailure>(fetched).message};
}

Result<nlohmann::json> zone_create_body(const nlohmann::json& zone) {
    // A value that is not an object gets the same error as a value with no coordinates array.
    if (!zone.is_object()) return Error{"coordinates are required"};
    const auto coordinates = zone.find("coordinates");
    if (coordinates == zone.end() || !coordinates->is_array()) return Error{"coordinates are required"};
    // Only the number of points is bounded here; the points themselves go to the backend as given.
    if (coordinates->size() > kMaxCreatedZonePoints) return Error{"a zone has at most 1000 points"};

    // nlohmann::json writes the keys in byte order: autoSummary,
    // coordinates, metadata, name.
    nlohmann::json body = nlohmann::json::object();
    std::string name;
    // A missing or non-string name becomes the empty string; a given name is trimmed and then cut
    // by cut_chars to kMaxCreatedZoneNameChars.
    if (const auto given = zone.find("name"); given != zone.end() && given->is_string()) {
        name = std::string(cut_chars(trim_white_space(given->get_ref<const std::string&>()), kMaxCreatedZoneNameChars));
    }
    body["name"] = std::move(name);
    body["coordinates"] = *coordinates;
    if (const auto metadata = zone.find("metadata"); metadata != zone.end() && metadata->is_object()) {
        // The size is that of the compact dump in bytes, so metadata dumping to 16385 bytes is
        // refused and 16384 bytes is accepted.
        if (metadata->dump().size() > kMaxZoneMetadataBytes) return Error{"zone metadata is too large"};
        body["metadata"] = *metadata;
    }
    // autoSummary is sent only when it is a boolean; every other key of the page's value is
    // dropped.
    if (const auto summary = zone.find("autoSummary"); summary != zone.end() && summary->is_boolean()) {
        body["autoSummary"] = *summary;
    }
    return body;
}

Result<nlohmann::json> sondrel_zone_create(AuthState& auth, const nlohmann::json& zone, UiLanguage language) {
    Result<nlohmann::json> body = zone_create_body(zone);
    if (!body) return std::move(body).take_error();
    AuthedReply answer = authed_request(auth, "POST", "/api/v1/fishing-zones", *body);
    if (answer.state != AuthedReply::State::reply) return access_error(answer.state, language);
    const JsonReply& reply = answer.reply;
    if (!is_success(reply.status)) return Error{zone_error_message(reply.status, reply.body, language)};
    if (reply.body.is_object()) {
        // A 2xx answer with no "result" key is reported as an unexpected answer.
        if (const auto result = reply.body.find("result"); result != reply.body.end()) return *result;
    }
    return Error{"unexpected zone answer"};
}

Result<bool> sondrel_zone_archive(AuthState& auth, std::string_view id, UiLanguage language) {
    // The id is checked before any request is made, so a rejected id never reaches the path.
    if (!is_valid_zone_id(id)) {
        return Error{localized(language, "Mã vùng không hợp lệ.", "Invalid zone id.", "รหัสเขตไม่ถูกต้อง")};
    }
    const std::string path = "/api/v1/fishing-zones/" + std::string(id);
    // The DELETE sends no body, and any 2xx answer counts as archived without its body being read.
    AuthedReply answer = authed_request(auth, "DELETE", path, std::nullopt);
    if (answer.state != AuthedReply::State::reply) return access_error(answer.state, language);
    const JsonReply& reply = answer.reply;
    if (!is_success(reply.status)) return Error{zone_error_message(reply.status, reply.body, language)};
    return true;
}

}  // namespace sondrel
