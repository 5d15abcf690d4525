// The user's saved fishing zones as the backend lists them. The zones are
// the backend's objects, passed on as they came; the list is shared by the
// zone list command and the assistant's zone tools.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "http/http_request.hpp"
#include "sondrel_auth/auth_state.hpp"
#include "sondrel_auth/ui_language.hpp"
#include "sondrel_zones/zone_messages.hpp"

namespace sondrel {

struct ZoneList {
    std::vector<nlohmann::json> zones;
};

// A refusal of the backend, already worded by zone_error_message.
struct ZoneFailure {
    std::string message;
};

using FetchedZones = std::variant<ZoneList, ZonesAccess, ZoneFailure>;

// Only a 200 answer lists zones; one whose "result" is not an array lists
// none. A request given up for `stop_when` (authed_request) counts as
// unreachable: the caller that stopped it knows why.
FetchedZones fetch_zones(AuthState& auth, UiLanguage language, const http::StopCheck& stop_when = {});

}  // namespace sondrel
