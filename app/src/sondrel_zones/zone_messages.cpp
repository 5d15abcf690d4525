/*
 * Words the saved-zone failures in the page's language through localized. A fixed table maps the
 * backend's error codes to texts in three languages. zone_error_message tries that table first,
 * then the backend's own message, then a generic text with the HTTP status. zones_access_message
 * covers the two cases in which there is no backend answer to word.
 */
#include "sondrel_zones/zone_messages.hpp"

#include <string_view>

#include "sondrel_auth/localized_text.hpp"
#include "sondrel_auth/service_texts.hpp"

namespace sondrel {

namespace {

// One row for each backend errorCode, holding its Vietnamese, English and Thai texts, which are
// passed to localized together with the language.
struct ZoneErrorRow {
    std::string_view code;
    std::string_view vietnamese;
    std::string_view english;
    std::string_view thai;
};

// Shared by the three polygon-shape codes, so all of them show the same text.
constexpr std::string_view kInvalidPolygonVi = "Vùng chưa hợp lệ: cần ít nhất 3 điểm và khép kín.";
constexpr std::string_view kInvalidPolygonEn = "The zone is not valid: it needs at least 3 points and must be closed.";
constexpr std::string_view kInvalidPolygonTh = "เขตไม่ถูกต้อง: ต้องมีอย่างน้อย 3 จุดและปิดรูป";

// Searched by exact, case-sensitive match on the code; each code appears once, so the order of the
// rows does not change the result.
constexpr ZoneErrorRow kZoneErrors[] = {
    {"zone_not_found", "Không tìm thấy vùng này (có thể đã bị xoá).",
     "This zone was not found (it may have been removed).", "ไม่พบเขตนี้ (อาจถูกลบแล้ว)"},
    {"polygon_too_large", "Vùng vẽ quá lớn so với giới hạn cho phép. Vẽ vùng nhỏ hơn.",
     "The zone is larger than allowed. Draw a smaller zone.", "เขตที่วาดใหญ่เกินกว่าที่กำหนด กรุณาวาดเขตให้เล็กลง"},
    {"zone_limit_reached", "Tài khoản đã có số vùng tối đa được phép. Xoá bớt một vùng rồi lưu lại.",
     "This account already has the maximum number of zones. Remove one, then save again.",
     "บัญชีนี้มีจำนวนเขตครบตามที่กำหนดแล้ว ลบออกหนึ่งเขตแล้วบันทึกอีกครั้ง"},
    {"polygon_not_closed", kInvalidPolygonVi, kInvalidPolygonEn, kInvalidPolygonTh},
    {"polygon_too_few_points", kInvalidPolygonVi, kInvalidPolygonEn, kInvalidPolygonTh},
    {"polygon_invalid_coordinates", kInvalidPolygonVi, kInvalidPolygonEn, kInvalidPolygonTh},
    {"outside_allowed_area", "Vùng này nằm ngoài vùng biển của tài khoản. Vẽ lại vùng bên trong vùng biển của bạn.",
     "This zone is outside your account's sea area. Draw it inside your sea area.",
     "เขตนี้อยู่นอกพื้นที่ทะเลของบัญชีคุณ วาดเขตใหม่ภายในพื้นที่ทะเลของคุณ"},
    {"password_change_required", "Cần đổi mật khẩu trước (mở Kết nối Trợ lý AI).",
     "Change your password first (open AI Assistant connection).",
     "ต้องเปลี่ยนรหัสผ่านก่อน (เปิดการเชื่อมต่อผู้ช่วย AI)"},
};

}  // namespace

std::string zones_access_message(ZonesAccess access, UiLanguage language) {
    // Unreachable takes the shared text from unreachable_text; the only other value, signed_out,
    // asks the user to sign in.
    if (access == ZonesAccess::unreachable) return unreachable_text(language);
    return localized(language, "Đăng nhập tài khoản Sondrel để dùng vùng đánh bắt đã lưu.",
                     "Sign in to your Sondrel account to use saved fishing zones.",
                     "เข้าสู่ระบบบัญชี Sondrel เพื่อใช้เขตทำประมงที่บันทึกไว้");
}

std::string zone_error_message(std::uint16_t status, const nlohmann::json& body, UiLanguage language) {
    if (body.is_object()) {
        const auto code = body.find("errorCode");
        // A known code takes precedence over any "message" the backend sent; an unknown code, or
        // one that is not a string, falls through to the message.
        if (code != body.end() && code->is_string()) {
            const std::string& text = code->get_ref<const std::string&>();
            for (const ZoneErrorRow& row : kZoneErrors) {
                if (row.code == text) return localized(language, row.vietnamese, row.english, row.thai);
            }
        }
        const auto message = body.find("message");
        // The backend's message is shown as it came, untranslated, and only when it is a non-empty
        // string.
        if (message != body.end() && message->is_string() && !message->get_ref<const std::string&>().empty()) {
            return message->get<std::string>();
        }
    }
    // The fallback for a body that is not an object, or one with neither a known code nor a usable
    // message: the localized server-error text, a space, then the status, so a 413 ends in " 413".
    return localized(language, "Máy chủ Sondrel trả lỗi", "Sondrel server error",
                     "เซิร์ฟเวอร์ Sondrel แจ้งข้อผิดพลาด") +
           " " + std::to_string(status);
}

}  // namespace sondrel
