/*
 * Turns gateway failures into one sentence for the user in the interface language. Each text
 * helper returns a Vietnamese, English or Thai string through localized. gateway_http_error
 * handles a failed HTTP answer, gateway_error_text handles an error event inside the stream, and
 * billing_error_text handles a billing refusal, which it also records on the GatewayCall. A server
 * message is passed through only when mentions_ai_provider finds no marker in it; otherwise a
 * generic text takes its place.
 */
#include "assistant/gateway/gateway_error_text.hpp"

#include <array>
#include <initializer_list>

#include "assistant/gateway/gateway_readers.hpp"
#include "assistant/gateway/json_members.hpp"
#include "sondrel_auth/backend_requests.hpp"
#include "sondrel_auth/localized_text.hpp"
#include "unicode_case/lower_case.hpp"

namespace sondrel {
namespace {

// Matched as substrings of the lower-cased text, so a marker inside a longer word, or written in
// any letter case, still counts.
constexpr std::array<std::string_view, 10> kProviderMarkers = {
    "claude", "anthropic", "openai", "chatgpt", "gpt-", "gemini", "sonnet", "opus", "haiku", "fable"};

// A linear scan of a short literal list using exact, case-sensitive comparison.
bool is_one_of(std::string_view code, std::initializer_list<std::string_view> codes) {
    for (std::string_view candidate : codes) {
        if (code == candidate) return true;
    }
    return false;
}

std::string session_expired_text(UiLanguage language) {
    return localized(language,
                     "Phiên đăng nhập đã hết hạn hoặc chưa đăng nhập. Đăng nhập lại để dùng Trợ lý AI.",
                     "Your session has expired or you are not signed in. Sign in again to use the AI Assistant.",
                     "เซสชันหมดอายุหรือยังไม่ได้เข้าสู่ระบบ กรุณาเข้าสู่ระบบใหม่เพื่อใช้ผู้ช่วย AI");
}

std::string out_of_fish_text(UiLanguage language) {
    return localized(language, "Đã hết cá để hỏi Trợ lý AI. Nạp thêm cá để tiếp tục.",
                     "You are out of fish for the AI Assistant. Top up fish to continue.",
                     "ปลาสำหรับผู้ช่วย AI หมดแล้ว เติมปลาเพื่อใช้งานต่อ");
}

std::string plan_text(UiLanguage language) {
    return localized(language, "Gói hiện tại không có Trợ lý AI. Xem các gói có Trợ lý AI.",
                     "Your plan does not include the AI Assistant. See the plans that do.",
                     "แพ็กเกจปัจจุบันไม่มีผู้ช่วย AI ดูแพ็กเกจที่มีผู้ช่วย AI");
}

std::string monthly_quota_text(UiLanguage language) {
    return localized(language, "Đã dùng hết hạn mức AI của tháng này.", "This month's AI quota is used up.",
                     "ใช้โควตา AI ของเดือนนี้หมดแล้ว");
}

std::string another_request_text(UiLanguage language) {
    return localized(language, "Đang có một yêu cầu AI khác chạy. Đợi nó xong rồi hỏi tiếp.",
                     "Another AI request is still running. Wait for it to finish.",
                     "มีคำขอ AI อื่นกำลังทำงาน กรุณารอให้เสร็จก่อน");
}

std::string server_credit_text(UiLanguage language) {
    return localized(language, "Tài khoản AI của máy chủ Sondrel đã hết hạn mức. Liên hệ quản trị viên.",
                     "The Sondrel server's AI account has run out of credit. Contact your administrator.",
                     "บัญชี AI ของเซิร์ฟเวอร์ Sondrel ใช้เครดิตหมดแล้ว กรุณาติดต่อผู้ดูแลระบบ");
}

std::string password_text(UiLanguage language) {
    return localized(language, "Cần đổi mật khẩu trước khi dùng Trợ lý AI (mở Kết nối Trợ lý AI).",
                     "Change your password before using the AI Assistant (open AI Assistant connection).",
                     "ต้องเปลี่ยนรหัสผ่านก่อนใช้ผู้ช่วย AI (เปิดการเชื่อมต่อผู้ช่วย AI)");
}

std::string no_access_text(UiLanguage language) {
    return localized(language, "Tài khoản chưa có quyền dùng Sondrel AI. Liên hệ hỗ trợ để đăng ký.",
                     "This account has no Sondrel AI access yet. Contact support to subscribe.",
                     "บัญชีนี้ยังไม่มีสิทธิ์ใช้ Sondrel AI กรุณาติดต่อฝ่ายสนับสนุนเพื่อสมัคร");
}

std::string rate_limited_text(UiLanguage language) {
    return localized(language, "Trợ lý đang bị giới hạn tốc độ. Đợi một chút rồi hỏi lại.",
                     "The assistant is rate limited. Wait a moment and ask again.",
                     "ผู้ช่วยถูกจำกัดความถี่ รอสักครู่แล้วถามอีกครั้ง");
}

std::string not_configured_text(UiLanguage language) {
    return localized(language, "Máy chủ Sondrel chưa được cấu hình AI. Liên hệ quản trị viên.",
                     "AI is not configured on the Sondrel server yet. Contact your administrator.",
                     "เซิร์ฟเวอร์ Sondrel ยังไม่ได้ตั้งค่า AI กรุณาติดต่อผู้ดูแลระบบ");
}

std::string key_rejected_text(UiLanguage language) {
    return localized(language, "Key AI trên máy chủ Sondrel không hợp lệ. Liên hệ quản trị viên.",
                     "The AI key on the Sondrel server was rejected. Contact your administrator.",
                     "คีย์ AI บนเซิร์ฟเวอร์ Sondrel ไม่ถูกต้อง กรุณาติดต่อผู้ดูแลระบบ");
}

std::string model_unavailable_text(UiLanguage language) {
    return localized(language, "Model AI cấu hình trên máy chủ không dùng được. Liên hệ quản trị viên.",
                     "The AI model set on the server is unavailable. Contact your administrator.",
                     "โมเดล AI ที่ตั้งไว้บนเซิร์ฟเวอร์ใช้งานไม่ได้ กรุณาติดต่อผู้ดูแลระบบ");
}

std::string overloaded_text(UiLanguage language) {
    return localized(language, "Dịch vụ AI đang quá tải. Thử lại sau ít phút.",
                     "The AI service is overloaded. Try again in a few minutes.",
                     "บริการ AI มีผู้ใช้งานมากเกินไป ลองใหม่ในอีกไม่กี่นาที");
}

std::string too_long_text(UiLanguage language) {
    return localized(language, "AI trả lời quá lâu. Thử lại với câu hỏi ngắn hơn.",
                     "The AI took too long to answer. Try again with a shorter question.",
                     "AI ตอบช้าเกินไป ลองใหม่ด้วยคำถามที่สั้นลง");
}

std::string no_answer_text(UiLanguage language) {
    return localized(language, "Trợ lý AI chưa trả lời được. Thử lại sau ít phút.",
                     "The AI Assistant could not answer. Try again in a few minutes.",
                     "ผู้ช่วย AI ยังตอบไม่ได้ ลองใหม่ในอีกไม่กี่นาที");
}

std::string interrupted_text(UiLanguage language) {
    return localized(language, "Câu trả lời bị ngắt giữa chừng. Hỏi lại để có câu trả lời đầy đủ.",
                     "The answer stopped before it was complete. Ask again for a full answer.",
                     "คำตอบหยุดก่อนจบ ถามอีกครั้งเพื่อรับคำตอบที่สมบูรณ์");
}

// Only a prefix: gateway_http_error appends a space and the status, so a 500 with no message reads
// as this text followed by " 500".
std::string server_error_text(UiLanguage language) {
    return localized(language, "Máy chủ Sondrel trả lỗi", "Sondrel server error", "เซิร์ฟเวอร์ Sondrel แจ้งข้อผิดพลาด");
}

// Placed before a stream error's message, with one space between them.
std::string assistant_prefix(UiLanguage language) {
    return localized(language, "Trợ lý AI:", "AI Assistant:", "ผู้ช่วย AI:");
}

// Codes meaning the model gave no answer; the stream path and the HTTP path both map them to the
// same text.
bool is_no_answer_code(std::string_view code) { return is_one_of(code, {"ai_error", "ai_failed", "ai_unavailable"}); }
// Both spellings of the overloaded code, shared by the two error paths.
bool is_overloaded_code(std::string_view code) { return is_one_of(code, {"ai_overloaded", "assistant_overloaded"}); }

}  // namespace

bool mentions_ai_provider(std::string_view text) {
    // Lower-cased with the full Unicode rules first, so upper-case and mixed-case mentions are
    // found.
    const std::string lower = lower_case_unicode(text);
    for (std::string_view marker : kProviderMarkers) {
        if (lower.find(marker) != std::string::npos) return true;
    }
    return false;
}

std::optional<std::string> billing_error_text(GatewayCall& call, const nlohmann::json& error) {
    std::optional<BillingInfo> billing = read_billing_code(error);
    if (!billing) return std::nullopt;
    // Read before the move on the next line, because a moved-from string holds an unspecified
    // value.
    const bool out_of_fish = billing->code == kFishInsufficient;
    call.billing = std::move(billing);
    // Any refusal other than fish_insufficient must be plan_feature_required, since
    // read_billing_code returns only those two codes.
    return out_of_fish ? out_of_fish_text(call.language) : plan_text(call.language);
}

std::string gateway_error_text(std::string_view code, std::string_view message, UiLanguage language) {
    // Known codes win over the message: the no-answer, overloaded and interrupted codes each map
    // to a fixed text, whatever message came with them.
    if (is_no_answer_code(code)) return no_answer_text(language);
    if (is_overloaded_code(code)) return overloaded_text(language);
    if (code == "ai_stream_interrupted") return interrupted_text(language);
    // An empty message, or one that names a provider, gives the generic no-answer text. Any other
    // is shown after the prefix: for example, the message "try later" in English becomes "AI
    // Assistant: try later".
    if (message.empty() || mentions_ai_provider(message)) return no_answer_text(language);
    return assistant_prefix(language) + " " + std::string(message);
}

std::string gateway_http_error(std::uint16_t status, std::string_view body, UiLanguage language) {
    const nlohmann::json parsed = read_json_body(body);
    const std::string code = string_member(parsed, "errorCode").value_or("");
    std::string message;
    // The message is the top-level "message" string if there is one, otherwise the "message" of
    // the nested "error" object.
    if (std::optional<std::string> top = string_member(parsed, "message")) {
        message = std::move(*top);
    } else if (parsed.is_object()) {
        // The is_object guard is needed because nlohmann's value() throws on a non-object; on an
        // object without "error" it returns the null default.
        message = string_member(parsed.value("error", nlohmann::json()), "message").value_or("");
    }

    // The first matching check wins. A 401 always gives the session text, even when the body
    // carries a billing code.
    if (status == 401) return session_expired_text(language);
    if (code == kFishInsufficient) return out_of_fish_text(language);
    if (code == kPlanFeatureRequired) return plan_text(language);
    // The call-count limit and the token-count limit both give the same monthly quota text.
    if (is_one_of(code, {"llm_call_limit_exceeded", "llm_token_limit_exceeded"})) return monthly_quota_text(language);
    if (code == "llm_request_in_progress") return another_request_text(language);
    if (code == "ai_quota_exhausted") return server_credit_text(language);
    // This code and the subscription codes below count only under status 403; under any other
    // status they fall through to the later checks.
    if (status == 403 && code == "password_change_required") return password_text(language);
    if (status == 403 && is_one_of(code, {"missing_subscription", "pending_subscription", "expired_subscription",
                                          "cancelled_subscription", "disabled_subscription"})) {
        // The server words this one in Vietnamese itself, but its message is
        // never shown when it names a provider.
        if (language == UiLanguage::vietnamese && !message.empty() && !mentions_ai_provider(message)) {
            return message;
        }
        return no_access_text(language);
    }
    // 429 is checked after the code-based quota and billing checks, so a 429 carrying
    // llm_call_limit_exceeded still gets the monthly quota text.
    if (status == 429) return rate_limited_text(language);
    if (is_one_of(code, {"ai_not_configured", "assistant_not_configured"})) return not_configured_text(language);
    if (is_one_of(code, {"ai_auth_failed", "assistant_auth_failed"})) return key_rejected_text(language);
    if (is_one_of(code, {"ai_model_unavailable", "assistant_model_unavailable"})) {
        return model_unavailable_text(language);
    }
    // Overloaded codes are checked before the status checks; a 503 or 529 with no code maps to the
    // same text.
    if (is_overloaded_code(code)) return overloaded_text(language);
    if (status == 503 || status == 529) return overloaded_text(language);
    // 504 is mapped by status ahead of the code checks below, so a 504 carrying ai_failed gets the
    // too-long text.
    if (status == 504) return too_long_text(language);
    if (is_one_of(code, {"ai_timeout", "assistant_timeout"})) return too_long_text(language);
    if (is_no_answer_code(code)) return no_answer_text(language);
    if (code == "ai_stream_interrupted") return interrupted_text(language);
    // Fallback: with no message, the prefix plus the status, for example ending in " 502"; a
    // message naming a provider gives the no-answer text; any other message is shown exactly as
    // the server wrote it, without the assistant prefix.
    if (message.empty()) return server_error_text(language) + " " + std::to_string(status);
    if (mentions_ai_provider(message)) return no_answer_text(language);
    return message;
}

}  // namespace sondrel
