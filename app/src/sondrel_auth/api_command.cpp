/*
 * Turns a page's API call into one authenticated backend request and wraps every outcome in the
 * same {"status", "json"} object. sondrel_api normalizes the method, checks the trimmed path,
 * keeps a body only for verbs that carry one, and then hands the request to authed_request.
 * local_answer builds that same object for outcomes where no backend reply arrived, with the
 * backend's errorCode and message fields, so the page parses a single form.
 */
#include "sondrel_auth/api_command.hpp"

#include "sondrel_auth/api_path_rules.hpp"
#include "sondrel_auth/localized_text.hpp"
#include "sondrel_auth/service_texts.hpp"
#include "sondrel_auth/session.hpp"
#include "text/unicode_text.hpp"

namespace sondrel {

namespace {

nlohmann::ordered_json status_answer(std::uint16_t status, nlohmann::json body) {
    nlohmann::ordered_json answer;
    answer["status"] = status;
    answer["json"] = std::move(body);
    return answer;
}

nlohmann::ordered_json local_answer(std::uint16_t status, const char* code, std::string message) {
    return status_answer(status, nlohmann::json{{"errorCode", code}, {"message", std::move(message)}});
}

}  // namespace

Result<nlohmann::ordered_json> sondrel_api(AuthState& auth, std::string_view method, std::string_view path,
                                           const std::optional<nlohmann::json>& body, UiLanguage language) {
    const std::optional<std::string> verb = api_method(method);
    if (!verb) return Error{"Unsupported method"};
    const std::string_view sent_path = trim_white_space(path);
    if (!is_allowed_api_path(sent_path)) return Error{"This Sondrel API path is not available to the app"};
    std::optional<nlohmann::json> sent_body;
    // Only POST, PUT and PATCH send a body, and a JSON null counts as none; a GET or DELETE goes
    // out without a body even when the page passed one.
    if ((*verb == "POST" || *verb == "PUT" || *verb == "PATCH") && body && !body->is_null()) sent_body = *body;

    AuthedReply answer = authed_request(auth, *verb, sent_path, sent_body);
    switch (answer.state) {
        case AuthedReply::State::reply: return status_answer(answer.reply.status, std::move(answer.reply.body));
        case AuthedReply::State::signed_out:
            // A lost session becomes a local 401 with errorCode "signed_out", so the page can
            // treat it like a 401 from the backend.
            return local_answer(401, "signed_out",
                                localized(language, "Phiên đăng nhập Sondrel đã hết. Vui lòng đăng nhập lại.",
                                          "Your Sondrel session has ended. Please sign in again.",
                                          "เซสชัน Sondrel หมดอายุแล้ว กรุณาเข้าสู่ระบบอีกครั้ง"));
        // The command gives no stop check.
        case AuthedReply::State::stopped:
        case AuthedReply::State::unreachable: break;
    }
    // Stopped and unreachable both end here: a 503 with errorCode "unreachable".
    return local_answer(503, "unreachable", unreachable_text(language));
}

}  // namespace sondrel
