// The words of the saved-zone requests, shared by the zone commands and the
// assistant's zone tools: why the zones cannot be reached at all (nobody
// signed in, no connection) and why the backend refused a zone request.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "sondrel_auth/ui_language.hpp"

namespace sondrel {

enum class ZonesAccess { signed_out, unreachable };

std::string zones_access_message(ZonesAccess access, UiLanguage language);

// The backend's "errorCode" picks a message; an unknown code shows its
// non-empty "message", else "Sondrel server error {status}".
std::string zone_error_message(std::uint16_t status, const nlohmann::json& body, UiLanguage language);

}  // namespace sondrel
