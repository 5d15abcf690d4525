/*
 * Reads the page's sign-up form from JSON, checks it locally, and builds the register request body
 * from it. read_signup_form fills a SignupForm through the shared record reader; signup_form_fault
 * runs its checks in a fixed order and returns the first failure as an error object; register_body
 * trims the fields and normalizes the country and the language. register_body checks nothing
 * itself, so it relies on signup_form_fault having passed.
 */
#include "sondrel_auth/signup_form.hpp"

#include <iterator>
#include <string_view>

#include "json/field_readers.hpp"
#include "sondrel_auth/ui_language.hpp"
#include "text/ascii_case.hpp"
#include "text/unicode_text.hpp"

namespace sondrel {

namespace {

// Every key the record may carry, named in the same order as the field readers given to
// read_record_fields below.
constexpr std::string_view kSignupFormFields[] = {"email",   "password",        "fullname",
                                                  "country", "accountLanguage", "termsVersion"};

// ASCII only, unlike std::isalpha, whose answer depends on the locale and which must not be given
// a negative char.
bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

Result<SignupForm> read_signup_form(const json::Value& value, const json::ReadContext& context) {
    const json::RecordShape shape{"SignupForm", kSignupFormFields, std::size(kSignupFormFields)};
    SignupForm form;
    using json::read_string;
    // fullname and account_language are read with optional_field into std::optional members; the
    // other four are read with required_field.
    Status read = json::read_record_fields(value, shape, context,
                                           {json::required_field(read_string, form.email),
                                            json::required_field(read_string, form.password),
                                            json::optional_field(read_string, form.fullname),
                                            json::required_field(read_string, form.country),
                                            json::optional_field(read_string, form.account_language),
                                            json::required_field(read_string, form.terms_version)});
    // On a failed read the partly filled form is dropped and only the error goes back.
    if (!read) return std::move(read).take_error();
    return form;
}

std::optional<nlohmann::json> signup_form_fault(const SignupForm& form) {
    // The email fails only when it is blank after trimming or has no '@' anywhere, so "a@" passes.
    if (trim_white_space(form.email).empty() || form.email.find('@') == std::string::npos) {
        return nlohmann::json{{"errorCode", "invalid_email"}};
    }
    // The length is taken by count_chars, not by the byte size of the string.
    if (count_chars(form.password) < 8) return nlohmann::json{{"errorCode", "password_too_short"}};
    // The country is trimmed before the check, so " vn " passes as two letters; its case is left
    // for register_body to change.
    const std::string_view country = trim_white_space(form.country);
    if (country.size() != 2 || !is_ascii_letter(country[0]) || !is_ascii_letter(country[1])) {
        return nlohmann::json{{"errorCode", "invalid_country"}};
    }
    // The terms fault takes the backend's validation shape and points at accept_terms, the key
    // that register_body always sends as true.
    if (trim_white_space(form.terms_version).empty()) {
        return nlohmann::json{{"errorCode", "validation_failed"},
                              {"details", nlohmann::json::array({{{"path", "accept_terms"}}})}};
    }
    return std::nullopt;
}

nlohmann::json register_body(const SignupForm& form) {
    // fullname goes out as JSON null when it is absent or blank after trimming, never as an empty
    // string.
    nlohmann::json fullname = nullptr;
    if (form.fullname) {
        const std::string_view name = trim_white_space(*form.fullname);
        if (!name.empty()) fullname = name;
    }
    // The code passes through ui_language_from_code, so an absent or unknown accountLanguage sends
    // "vi", and "en_US" folds to "en-us" and sends "en".
    std::optional<std::string_view> account_language;
    if (form.account_language) account_language = *form.account_language;
    // email, country and terms_version are trimmed, and country is also passed through
    // ascii_upper; the password is sent exactly as given.
    return nlohmann::json{{"accept_terms", true},
                          {"country", ascii_upper(trim_white_space(form.country))},
                          {"email", trim_white_space(form.email)},
                          {"fullname", std::move(fullname)},
                          {"language", ui_language_code(ui_language_from_code(account_language))},
                          {"password", form.password},
                          {"terms_version", trim_white_space(form.terms_version)}};
}

}  // namespace sondrel
