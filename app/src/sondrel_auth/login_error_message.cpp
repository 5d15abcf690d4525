/*
 * Maps the backend's error code for a refused sign-in or password change to words in the interface
 * language. A code with a row in kLoginErrors gives that row's text through localized, any other
 * code gives the backend's message, and an empty message gives the shared try-later text.
 */
#include "sondrel_auth/login_error_message.hpp"

#include "sondrel_auth/localized_text.hpp"
#include "sondrel_auth/service_texts.hpp"

namespace sondrel {

namespace {

struct CodeText {
    std::string_view code;
    std::string_view vietnamese;
    std::string_view english;
    std::string_view thai;
};

// Several codes also appear in the sign-up table of field_error.cpp with other words; here they
// speak of the new password and of failed sign-ins.
constexpr CodeText kLoginErrors[] = {
    {"account_disabled", "Tài khoản đã bị khoá. Liên hệ hỗ trợ.", "This account is disabled. Contact support.",
     "บัญชีนี้ถูกระงับ กรุณาติดต่อฝ่ายสนับสนุน"},
    {"too_many_attempts", "Đăng nhập sai quá nhiều lần. Thử lại sau ít phút.",
     "Too many failed attempts. Try again in a few minutes.", "ลองผิดหลายครั้งเกินไป กรุณาลองใหม่ในอีกไม่กี่นาที"},
    {"password_too_long", "Mật khẩu mới quá dài.", "The new password is too long.", "รหัสผ่านใหม่ยาวเกินไป"},
    {"password_too_short", "Mật khẩu mới cần ít nhất 8 ký tự.", "The new password needs at least 8 characters.",
     "รหัสผ่านใหม่ต้องมีอย่างน้อย 8 ตัวอักษร"},
    {"password_unchanged", "Mật khẩu mới phải khác mật khẩu cũ.", "The new password must differ from the old one.",
     "รหัสผ่านใหม่ต้องไม่ซ้ำกับรหัสเดิม"},
    {"invalid_credentials", "Tên đăng nhập/email hoặc mật khẩu không đúng.", "Wrong username/email or password.",
     "ชื่อผู้ใช้/อีเมล หรือรหัสผ่านไม่ถูกต้อง"},
    {"password_matches_login", "Mật khẩu không được trùng tên đăng nhập hoặc email.",
     "The password must differ from the username and email.", "รหัสผ่านต้องไม่ซ้ำกับชื่อผู้ใช้หรืออีเมล"},
    {"invalid_current_password", "Mật khẩu hiện tại không đúng.", "The current password is wrong.",
     "รหัสผ่านปัจจุบันไม่ถูกต้อง"},
};

}  // namespace

std::string login_error_message(std::string_view error_code, std::string_view message, UiLanguage language) {
    for (const CodeText& row : kLoginErrors) {
        // A known code always wins, and the backend's own message is then ignored.
        if (row.code == error_code) return localized(language, row.vietnamese, row.english, row.thai);
    }
    // The backend's message is shown as it comes, in whatever language it is in, and the same text
    // appears in every interface language.
    if (!message.empty()) return std::string(message);
    return try_later_text(language);
}

}  // namespace sondrel
