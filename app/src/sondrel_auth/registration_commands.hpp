// Opening an account from the sign-in gate: the public catalogue (is
// sign-up open, the countries, the trial), the sign-up form, a new code,
// and the code check that ends in a sign-in like sondrel_login's. None of
// them carries a token. Only a 200 answer is success; the sign-up commands
// fail with a FieldError, the catalogue with a text.
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "sondrel_auth/auth_state.hpp"
#include "sondrel_auth/field_error.hpp"
#include "sondrel_auth/signup_form.hpp"
#include "sondrel_auth/ui_language.hpp"

namespace sondrel {

using SignupResult = Result<nlohmann::ordered_json, FieldError>;

// {"signupEnabled", "countries", "regions", "trial"}.
Result<nlohmann::ordered_json> sondrel_public_catalog(UiLanguage language);

// {"expiresInSeconds", "resendAfterSeconds"} on success.
SignupResult sondrel_register(const SignupForm& form, UiLanguage language);
SignupResult sondrel_register_resend(std::string_view email, UiLanguage language);

// The session JSON of a sign-in.
SignupResult sondrel_register_verify(AuthState& auth, std::string_view email, std::string_view code,
                                     UiLanguage language);

// The two timers of a sign-up or resend answer: whole numbers above 0, or
// 900 and 60.
nlohmann::ordered_json code_timers(const nlohmann::json& body);

// The code with every Unicode white-space character and "-" taken out.
std::string clean_signup_code(std::string_view code);

}  // namespace sondrel
