/*
 * Turns the backend's refusal of a sign-up into a FieldError. register_error reads the top-level
 * errorCode: "validation_failed" goes to validation_error, which picks the text and field from the
 * first detail's path, and any other code is looked up in kRows. Each row carries Vietnamese,
 * English and Thai words, and say hands them to localized, which derives both Chinese texts from
 * the English one. A code with no row falls back to the unreachable error for a status of 500 or
 * more, otherwise to the backend's own message or the try-later text.
 */
#include "sondrel_auth/field_error.hpp"

#include <string_view>

#include "sondrel_auth/json_string_at.hpp"
#include "sondrel_auth/localized_text.hpp"
#include "sondrel_auth/service_texts.hpp"

namespace sondrel {

namespace {

struct Words {
    std::string_view vietnamese;
    std::string_view english;
    std::string_view thai;
};

// These word sets are shared by several rows, so different codes, or a code and a validation path,
// show the same text.
constexpr Words kInvalidEmail{"Email không hợp lệ.", "Enter a valid email address.", "อีเมลไม่ถูกต้อง"};
constexpr Words kInvalidCountry{"Chọn một quốc gia trong danh sách.", "Choose a country from the list.",
                                "เลือกประเทศจากรายการ"};
constexpr Words kPasswordTooLong{"Mật khẩu quá dài.", "The password is too long.", "รหัสผ่านยาวเกินไป"};
constexpr Words kTooManyRequests{"Bạn đã thao tác quá nhiều lần. Thử lại sau ít phút.",
                                 "Too many requests. Try again in a few minutes.",
                                 "ทำรายการบ่อยเกินไป กรุณาลองใหม่ในอีกไม่กี่นาที"};

struct Row {
    std::string_view code;
    std::optional<std::string_view> field;
    Words words;
};

// Codes are compared exactly and the first matching row wins; a row without a field gives a
// message tied to no form field.
constexpr Row kRows[] = {
    {"email_taken", "email",
     {"Email này đã có tài khoản. Hãy đăng nhập hoặc đặt lại mật khẩu.",
      "This email already has an account. Sign in or reset your password.",
      "อีเมลนี้มีบัญชีอยู่แล้ว กรุณาเข้าสู่ระบบหรือรีเซ็ตรหัสผ่าน"}},
    {"rate_limited", std::nullopt, kTooManyRequests},
    {"too_many_requests", std::nullopt, kTooManyRequests},
    {"invalid_email", "email", kInvalidEmail},
    {"invalid_country", "country", kInvalidCountry},
    {"country_required", "country", kInvalidCountry},
    {"country_not_available", "country", kInvalidCountry},
    {"too_many_attempts", "code",
     {"Bạn đã nhập sai mã quá nhiều lần. Hãy gửi lại mã để nhận mã mới.", "Too many wrong codes. Ask for a new code.",
      "กรอกรหัสผิดหลายครั้งเกินไป กรุณาขอรหัสใหม่"}},
    {"password_too_long", "password", kPasswordTooLong},
    {"password_too_short", "password",
     {"Mật khẩu cần ít nhất 8 ký tự.", "The password needs at least 8 characters.",
      "รหัสผ่านต้องมีอย่างน้อย 8 ตัวอักษร"}},
    {"password_matches_login", "password",
     {"Mật khẩu không được trùng với email.", "The password must differ from your email.",
      "รหัสผ่านต้องไม่ซ้ำกับอีเมล"}},
    {"signup_unavailable", std::nullopt,
     {"Đăng ký tài khoản chưa mở. Vui lòng thử lại sau.", "Sign-up is not open yet. Please try again later.",
      "ยังไม่เปิดให้สมัครบัญชี กรุณาลองใหม่ภายหลัง"}},
    {"invalid_signup_code", "code",
     {"Mã xác nhận không đúng hoặc đã hết hạn.", "The code is wrong or has expired.",
      "รหัสยืนยันไม่ถูกต้องหรือหมดอายุแล้ว"}},
};

struct PathRow {
    std::string_view path;
    std::string_view field;
    Words words;
};

constexpr Words kTerms{"Bạn cần đồng ý với Điều khoản sử dụng để tạo tài khoản.",
                       "You need to accept the Terms of Use to create an account.",
                       "คุณต้องยอมรับข้อกำหนดการใช้งานเพื่อสร้างบัญชี"};

// Only the first detail's path is matched, exactly; a path with no row gets the generic
// check-details text and no field.
constexpr PathRow kValidationRows[] = {
    {"code", "code", {"Mã xác nhận gồm 6 chữ số.", "The code has 6 digits.", "รหัสยืนยันมี 6 หลัก"}},
    {"email", "email", kInvalidEmail},
    {"country", "country", kInvalidCountry},
    {"password", "password", kPasswordTooLong},
    {"accept_terms", "terms", kTerms},
    {"terms_version", "terms", kTerms},
};

constexpr Words kCheckDetails{"Kiểm tra lại thông tin đã nhập.", "Check the details you entered.",
                              "ตรวจสอบข้อมูลที่กรอกอีกครั้ง"};

std::string say(const Words& words, UiLanguage language) {
    return localized(language, words.vietnamese, words.english, words.thai);
}

FieldError validation_error(const std::optional<std::string>& path, UiLanguage language) {
    if (path) {
        for (const PathRow& row : kValidationRows) {
            // For example, the path "terms_version" gives code "validation_failed", field "terms"
            // and the Terms of Use text.
            if (row.path == *path) return {"validation_failed", say(row.words, language), std::string(row.field)};
        }
    }
    return {"validation_failed", say(kCheckDetails, language), std::nullopt};
}

}  // namespace

FieldError field_error_new(std::string code, std::string message, std::optional<std::string> field) {
    return FieldError{std::move(code), std::move(message), std::move(field)};
}

nlohmann::json serialize_field_error(const FieldError& error) {
    // The "field" key is always present and is null when there is no field.
    return nlohmann::json{{"code", error.code},
                          {"field", error.field ? nlohmann::json(*error.field) : nlohmann::json(nullptr)},
                          {"message", error.message}};
}

FieldError unreachable_error(UiLanguage language) {
    return field_error_new("unreachable", unreachable_text(language), std::nullopt);
}

FieldError register_error(std::uint16_t status, const nlohmann::json& body, UiLanguage language) {
    // A top-level "errorCode" only: a pointer would also take "/errorCode"
    // of an array, which is no code.
    std::optional<std::string> code;
    // A body that is not an object, or whose errorCode is not a string, leaves the code empty, and
    // the fallbacks below decide.
    if (body.is_object()) {
        if (const auto found = body.find("errorCode"); found != body.end() && found->is_string()) {
            code = found->get<std::string>();
        }
    }
    if (code) {
        // When details or its first path is missing or not a string, string_at gives nothing and
        // the generic text is used.
        if (*code == "validation_failed") return validation_error(string_at(body, "/details/0/path"), language);
        for (const Row& row : kRows) {
            if (row.code != *code) continue;
            std::optional<std::string> field;
            if (row.field) field = std::string(*row.field);
            return field_error_new(*code, say(row.words, language), std::move(field));
        }
    }
    // Reached only for a missing or unknown code: status 503 with code "foo" gives "unreachable",
    // while status 400 with code "foo" keeps "foo" and the backend's message.
    if (status >= 500) return unreachable_error(language);
    std::string message = try_later_text(language);
    if (auto given = string_at(body, "/message"); given && !given->empty()) message = std::move(*given);
    // An empty message from the backend is ignored, and an empty code string becomes "error".
    return field_error_new(code && !code->empty() ? *code : "error", std::move(message), std::nullopt);
}

}  // namespace sondrel
