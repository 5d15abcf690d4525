// The page's one way to call the backend's API with the user's token: the
// request passes the method and path rules, goes out with a fresh token
// (refreshed and retried once after a 401), and the backend's status and
// JSON body come back as they are. Nobody signed in and no connection are
// answered in the backend's own error shape, so the page reads one form.
#pragma once

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "sondrel_auth/auth_state.hpp"
#include "sondrel_auth/ui_language.hpp"

namespace sondrel {

// {"status": ..., "json": ...}; fails only with "Unsupported method" or
// "This Sondrel API path is not available to the app".
Result<nlohmann::ordered_json> sondrel_api(AuthState& auth, std::string_view method, std::string_view path,
                                           const std::optional<nlohmann::json>& body, UiLanguage language);

}  // namespace sondrel
