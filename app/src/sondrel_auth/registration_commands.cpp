/*
 * Sends the sign-up requests without a token through api_request and turns each reply into an
 * ordered JSON answer for the page or a localized error. Every reply goes through complete_reply
 * first, so a send failure or a cut-off body counts as an unreachable server. A non-200 status
 * goes to register_error, except in the catalogue, which treats 404, 405 and 501 as sign-up
 * closed. The backend's payload is read from its "result" member when it has one. Verification
 * ends by storing the new tokens in the shared AuthState and answering with the session JSON.
 */
#include "sondrel_auth/registration_commands.hpp"

#include <string>
#include <variant>

#include "sondrel_auth/backend_answers.hpp"
#include "sondrel_auth/backend_requests.hpp"
#include "sondrel_auth/device_identity.hpp"
#include "sondrel_auth/service_texts.hpp"
#include "sondrel_auth/session.hpp"
#include "text/unicode_text.hpp"

namespace sondrel {

namespace {

// The answer of a request whose whole body was read, or nothing when it
// could not be sent or broke off.
const JsonReply* complete_reply(const ApiOutcome& outcome) {
    const auto* reply = std::get_if<JsonReply>(&outcome);
    if (reply == nullptr || reply->body_cut) return nullptr;
    return reply;
}

// "result" of an object that has it, else the whole body.
const nlohmann::json& result_of(const nlohmann::json& body) {
    if (body.is_object()) {
        if (const auto result = body.find("result"); result != body.end()) return *result;
    }
    return body;
}

// A missing, negative, fractional or zero value gives the fallback, so "expires_in_seconds": 0
// becomes 900.
std::uint64_t timer(const nlohmann::json& result, const char* key, std::uint64_t fallback) {
    const auto found = result.find(key);
    if (found == result.end() || !found->is_number_unsigned()) return fallback;
    const auto seconds = found->get<std::uint64_t>();
    return seconds == 0 ? fallback : seconds;
}

SignupResult timers_answer(const ApiOutcome& outcome, UiLanguage language) {
    const JsonReply* reply = complete_reply(outcome);
    if (reply == nullptr) return unreachable_error(language);
    if (reply->status != 200) return register_error(reply->status, reply->body, language);
    return code_timers(reply->body);
}

nlohmann::ordered_json catalogue(bool enabled, nlohmann::json countries, nlohmann::json regions,
                                 nlohmann::json trial) {
    nlohmann::ordered_json answer;
    answer["signupEnabled"] = enabled;
    answer["countries"] = std::move(countries);
    answer["regions"] = std::move(regions);
    answer["trial"] = std::move(trial);
    return answer;
}

// The kind test is a member-function pointer such as is_array. A key whose value has the wrong
// kind, like "countries": {}, is answered as null rather than passed on.
nlohmann::json member_if(const nlohmann::json& object, const char* key, bool (nlohmann::json::*is_kind)() const) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    if (found == object.end() || !((*found).*is_kind)()) return nullptr;
    return *found;
}

}  // namespace

nlohmann::ordered_json code_timers(const nlohmann::json& body) {
    const nlohmann::json& result = result_of(body);
    nlohmann::ordered_json answer;
    const bool object = result.is_object();
    // When the payload is not an object, for example an array, both timers take their defaults of
    // 900 and 60 without any lookup.
    answer["expiresInSeconds"] = object ? timer(result, "expires_in_seconds", 900) : 900;
    answer["resendAfterSeconds"] = object ? timer(result, "resend_after_seconds", 60) : 60;
    return answer;
}

std::string clean_signup_code(std::string_view code) {
    std::string cleaned;
    for (std::size_t pos = 0; pos < code.size();) {
        const std::size_t start = pos;
        // next_char moves pos past one whole character, so the slice from start to pos copies its
        // original bytes and multibyte characters are kept unchanged. For example, "12 34-56"
        // becomes "123456".
        const char32_t c = next_char(code, pos);
        if (is_white_space(c) || c == '-') continue;
        cleaned.append(code.substr(start, pos - start));
    }
    return cleaned;
}

Result<nlohmann::ordered_json> sondrel_public_catalog(UiLanguage language) {
    const ApiOutcome outcome = api_request("/api/v1/public/catalog", std::nullopt, std::nullopt);
    const JsonReply* reply = complete_reply(outcome);
    if (reply == nullptr) return Error{unreachable_text(language)};
    // These statuses are answered as sign-up closed, with null lists and trial, rather than as an
    // error.
    if (reply->status == 404 || reply->status == 405 || reply->status == 501) {
        return catalogue(false, nullptr, nullptr, nullptr);
    }
    if (reply->status != 200) return Error{unreachable_text(language)};
    const nlohmann::json& result = result_of(reply->body);
    bool enabled = false;
    const nlohmann::json::json_pointer at("/signup/enabled");
    // Sign-up counts as open only when result.signup.enabled is a real boolean; any other shape
    // leaves it false.
    if (result.is_object() && result.contains(at) && result.at(at).is_boolean()) enabled = result.at(at).get<bool>();
    return catalogue(enabled, member_if(result, "countries", &nlohmann::json::is_array),
                     member_if(result, "regions", &nlohmann::json::is_array),
                     member_if(result, "trial", &nlohmann::json::is_object));
}

SignupResult sondrel_register(const SignupForm& form, UiLanguage language) {
    // A local form fault is passed to register_error as if the server had answered 400, and no
    // request is sent.
    if (std::optional<nlohmann::json> fault = signup_form_fault(form)) return register_error(400, *fault, language);
    return timers_answer(api_request("/api/v1/auth/register", register_body(form), std::nullopt), language);
}

SignupResult sondrel_register_resend(std::string_view email, UiLanguage language) {
    const nlohmann::json body = {{"email", trim_white_space(email)}};
    return timers_answer(api_request("/api/v1/auth/register/resend", body, std::nullopt), language);
}

SignupResult sondrel_register_verify(AuthState& auth, std::string_view email, std::string_view code,
                                     UiLanguage language) {
    const std::string cleaned = clean_signup_code(code);
    // Only exactly six ASCII digits left after cleaning pass. "123 456" passes, while "12345" or
    // "12a456" fail here with a fault shaped like the server's validation error and pointing at
    // "code".
    const bool six_digits = cleaned.size() == 6 && cleaned.find_first_not_of("0123456789") == std::string::npos;
    if (!six_digits) {
        const nlohmann::json fault = {{"errorCode", "validation_failed"},
                                      {"details", nlohmann::json::array({{{"path", "code"}}})}};
        return register_error(400, fault, language);
    }
    const DeviceIdentity& device = device_identity();
    const nlohmann::json body = {{"client", "desktop"},
                                 {"code", cleaned},
                                 {"device_name", device.device_name},
                                 {"device_os", device.device_os},
                                 {"email", trim_white_space(email)}};
    const ApiOutcome outcome = api_request("/api/v1/auth/register/verify", body, std::nullopt);
    const JsonReply* reply = complete_reply(outcome);
    if (reply == nullptr) return unreachable_error(language);
    if (reply->status != 200) return register_error(reply->status, reply->body, language);
    // A 200 whose body does not parse as a token answer is reported as unreachable, not as a field
    // error.
    std::optional<TokenAnswer> answer = parse_token_answer(reply->body, auth.clock);
    if (!answer) return unreachable_error(language);
    return session_json(store_session(auth, *answer, reply->body, language));
}

}  // namespace sondrel
