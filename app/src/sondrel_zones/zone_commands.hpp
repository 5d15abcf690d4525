// The page's saved-zone commands: list, create from a drawn polygon, and
// archive. The zone values are the backend's; creation sends only the keys
// the backend takes, with a bounded name, point count and metadata.
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "sondrel_auth/auth_state.hpp"
#include "sondrel_auth/ui_language.hpp"

namespace sondrel {

inline constexpr std::size_t kMaxCreatedZonePoints = 1000;
inline constexpr std::size_t kMaxCreatedZoneNameChars = 128;
inline constexpr std::size_t kMaxZoneMetadataBytes = 16384;

// {"signedIn": true, "zones": [...]}, or {"signedIn": false, "zones": []}.
Result<nlohmann::ordered_json> sondrel_zones_list(AuthState& auth, UiLanguage language);

// The body sent for a zone value as the page gave it, or the English text
// of what is wrong with it.
Result<nlohmann::json> zone_create_body(const nlohmann::json& zone);

// The created zone as the backend answered it under "result".
Result<nlohmann::json> sondrel_zone_create(AuthState& auth, const nlohmann::json& zone, UiLanguage language);

Result<bool> sondrel_zone_archive(AuthState& auth, std::string_view id, UiLanguage language);

}  // namespace sondrel
