// The account commands of the page: the sign-in state, signing in and out,
// and changing the password. Each blocks its worker thread for the requests
// it makes and answers the session JSON (or null for the sign-out), or one
// text in the interface language.
#pragma once

#include <functional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "sondrel_auth/auth_state.hpp"
#include "sondrel_auth/ui_language.hpp"

namespace sondrel {

nlohmann::ordered_json sondrel_session(AuthState& auth, UiLanguage language);

// The login is trimmed, the password sent as given.
Result<nlohmann::ordered_json> sondrel_login(AuthState& auth, std::string_view login, std::string_view password,
                                             UiLanguage language);

// Never fails: the session ends here even when the backend cannot be told.
// It returns without waiting for the backend, or for a token refresh under
// way: the refresh is let go and keeps nothing, and the backend is told in
// the background. `signed_out` is called once the session is gone from
// memory, before the stored token is deleted: what the sign-out must stop,
// it stops there.
void sondrel_logout(AuthState& auth, const std::function<void()>& signed_out = {});

// The passwords are sent as given. A 401 is not answered by a refresh and a
// second try: the password the user typed may be what was refused.
Result<nlohmann::ordered_json> sondrel_change_password(AuthState& auth, std::string_view current_password,
                                                       std::string_view new_password, UiLanguage language);

}  // namespace sondrel
