// The sign-up form as the page sends it, its local checks (done before
// anything is sent, in a fixed order so the first fault is the one shown)
// and the request body built from it.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "json/json_value.hpp"
#include "json/record_reader.hpp"

namespace sondrel {

struct SignupForm {
    std::string email;
    std::string password;
    std::optional<std::string> fullname;
    std::string country;
    std::optional<std::string> account_language;
    std::string terms_version;
};

// Keys "email", "password", "fullname", "country", "accountLanguage",
// "termsVersion"; the four without "optional" above are required.
Result<SignupForm> read_signup_form(const json::Value& value, const json::ReadContext& context);

// The first failed check as the backend would word it ({"errorCode": ...}
// and for the terms {"details": [{"path": "accept_terms"}]}), or nothing.
std::optional<nlohmann::json> signup_form_fault(const SignupForm& form);

// The request body, keys in byte order. Its "language" is the account's
// language, from "accountLanguage".
nlohmann::json register_body(const SignupForm& form);

}  // namespace sondrel
