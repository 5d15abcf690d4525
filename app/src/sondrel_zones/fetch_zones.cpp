/*
 * Fetches the zone list through authed_request and sorts the outcome into the three FetchedZones
 * cases: a list of zones, no access, or a worded refusal.
 */
#include "sondrel_zones/fetch_zones.hpp"

#include "sondrel_auth/session.hpp"

namespace sondrel {

FetchedZones fetch_zones(AuthState& auth, UiLanguage language, const http::StopCheck& stop_when) {
    AuthedReply answer = authed_request(auth, "GET", "/api/v1/fishing-zones", std::nullopt, std::nullopt, stop_when);
    if (answer.state == AuthedReply::State::signed_out) return ZonesAccess::signed_out;
    // Every state other than a reply or a sign-out is reported as unreachable.
    if (answer.state != AuthedReply::State::reply) return ZonesAccess::unreachable;
    const JsonReply& reply = answer.reply;
    if (reply.status != 200) return ZoneFailure{zone_error_message(reply.status, reply.body, language)};
    ZoneList list;
    if (reply.body.is_object()) {
        const auto result = reply.body.find("result");
        // A 200 body that is not an object, or has no "result" array, gives an empty list rather
        // than a failure.
        if (result != reply.body.end() && result->is_array()) {
            list.zones.assign(result->begin(), result->end());
        }
    }
    return list;
}

}  // namespace sondrel
