/*
 * Asks the backend whether the assistant can be used and turns the answer into an AssistantStatus
 * carrying a localized message for the panel. The session is settled first, then one bounded GET
 * goes to the status endpoint, and the HTTP status decides which flags are set and which message
 * is written. assistant_status_json then writes that status as ordered JSON for the page.
 */
#include "assistant/gateway/assistant_status.hpp"

#include "assistant/gateway/bounded_json.hpp"
#include "assistant/gateway/gateway_error_text.hpp"
#include "assistant/gateway/gateway_readers.hpp"
#include "assistant/gateway/gateway_request.hpp"
#include "http/http_request.hpp"
#include "json/optional_json.hpp"
#include "sondrel_auth/backend_base_url.hpp"
#include "sondrel_auth/json_string_at.hpp"
#include "sondrel_auth/localized_text.hpp"
#include "sondrel_auth/service_texts.hpp"
#include "sondrel_auth/session.hpp"
#include "text/unicode_text.hpp"

namespace sondrel {

AssistantStatus assistant_status(AuthState& auth, UiLanguage language,
                                 const std::shared_ptr<const http::Client>& client,
                                 std::chrono::milliseconds time_limit) {
    AssistantStatus status;
    status.backend_url = backend_base_url();

    // The session is settled before any request: a failed check reads as unreachable and a
    // signed-out one asks to sign in, and in both cases no request is sent.
    const SessionCheck session = ensure_session(auth);
    if (session.state == SessionCheck::State::failure) {
        status.message = unreachable_text(language);
        return status;
    }
    if (session.state == SessionCheck::State::signed_out) {
        status.message = sign_in_text(language);
        return status;
    }

    // The session text is sent as the bearer token, and the body read is bounded by
    // kMaxStatusBody.
    const http::Outcome outcome = http::new_http_request(client, "GET", status.backend_url + "/api/v1/ai/status?model=assistant")
                                      .bearer_auth(session.text)
                                      .accept("application/json")
                                      .timeout(time_limit)
                                      .max_body_bytes(kMaxStatusBody)
                                      .send();
    // No response at all, such as a timeout or a refused connection, is reported as unreachable.
    if (!outcome.ok()) {
        status.message = unreachable_text(language);
        return status;
    }
    // Any HTTP response, even an error status, means the backend was reached.
    status.reachable = true;
    const http::Response& response = outcome.response();
    // A body that failed to read counts as empty, and invalid UTF-8 is repaired, so the parsers
    // always get text.
    const std::string body = response.body_failure ? std::string() : utf8_lossy(response.body);
    const std::uint16_t code = response.status();

    // 401 means the session was refused, so signed_in is not set.
    if (code == 401) {
        status.message = sign_in_text(language);
    } else if (code >= 200 && code <= 299) {
        status.signed_in = true;
        const nlohmann::json parsed = parse_bounded_json(body);
        const nlohmann::json::json_pointer configured("/result/configured");
        // configured is true only when /result/configured exists and is boolean true; a string
        // "true", a number or a body that is not an object leaves it false.
        status.configured = parsed.is_object() && parsed.contains(configured) && parsed.at(configured).is_boolean() &&
                            parsed.at(configured).get<bool>();
        status.model = string_at(parsed, "/result/model");
        status.provider = string_at(parsed, "/result/provider");
        if (!status.configured) {
            status.message = localized(language, "Máy chủ Sondrel chưa được cấu hình AI. Liên hệ quản trị viên.",
                                       "AI is not configured on the Sondrel server yet. Contact your administrator.",
                                       "เซิร์ฟเวอร์ Sondrel ยังไม่ได้ตั้งค่า AI กรุณาติดต่อผู้ดูแลระบบ");
        }
    } else {
        status.message = gateway_http_error(code, body, language);
        // A billing code in an error body shows the session itself was accepted, so signed_in is
        // set even though the call failed.
        if (std::optional<BillingInfo> billing = read_billing_code(parse_bounded_json(body))) {
            status.signed_in = true;
            status.billing_code = billing->code;
        }
    }
    return status;
}

// Every key is written in this order whatever the status; the optional fields go through
// json::optional_json.
nlohmann::ordered_json assistant_status_json(const AssistantStatus& status) {
    nlohmann::ordered_json answer;
    answer["backendUrl"] = status.backend_url;
    answer["reachable"] = status.reachable;
    answer["signedIn"] = status.signed_in;
    answer["configured"] = status.configured;
    answer["model"] = json::optional_json(status.model);
    answer["provider"] = json::optional_json(status.provider);
    answer["message"] = json::optional_json(status.message);
    answer["billingCode"] = json::optional_json(status.billing_code);
    return answer;
}

}  // namespace sondrel
