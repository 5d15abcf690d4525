// Opening an account through the dispatcher against the fake backend: the
// catalogue, the form's local checks (nothing sent after a failed one), the
// request bodies byte for byte, the field errors in each language, the code
// timers, and the code check that ends in a sign-in.
#include <gtest/gtest.h>

#include "account/account_dispatch_fixture.hpp"
#include "sondrel_auth/device_identity.hpp"
#include "sondrel_auth/field_error.hpp"
#include "sondrel_auth/registration_commands.hpp"
#include "support/loopback.hpp"

namespace sondrel::testing {
namespace {

// The fake backend answers by method and path, so each test registers an answer for the endpoint
// it calls.
constexpr const char* kCatalog = "/api/v1/public/catalog";
constexpr const char* kRegister = "/api/v1/auth/register";
constexpr const char* kResend = "/api/v1/auth/register/resend";
constexpr const char* kVerify = "/api/v1/auth/register/verify";

using Signup = AccountDispatch;

// Builds the expected serialized field error with its keys in the order code, field, message; a
// null field pointer writes JSON null.
std::string error_object(const char* code, const char* field, const std::string& message) {
    return std::string(R"({"code":")") + code + R"(","field":)" + (field ? quoted(field) : "null") +
           R"(,"message":)" + quoted(message) + "}";
}

// The English unreachable error, shared by the cases where the request fails or the answer cannot
// be used.
const std::string kUnreachableEn =
    error_object("unreachable", nullptr, "Cannot reach the Sondrel server. Check the network (Internet/VSAT) and try again.");

// Only 503 and 204 count as failures here. 404, 405 and 501 read as signup closed even when they
// carry a body, and so does a body that is not JSON or whose result is not an object.
TEST_F(Signup, CatalogueAnswers) {
    struct Case {
        int status;
        std::string body;
        bool ok;
        std::string answer;
    };
    const std::string closed = R"({"signupEnabled":false,"countries":null,"regions":null,"trial":null})";
    // Fields of the wrong type come out null rather than failing the catalogue. An enabled flag
    // that is not true reads as false, and a body without the result wrapper is read at its top
    // level.
    const Case cases[] = {
        {200,
         R"({"result":{"signup":{"enabled":true},"countries":[{"code":"VN","name":"Việt Nam"}],"regions":[],"trial":{"days":14}}})",
         true,
         R"({"signupEnabled":true,"countries":[{"code":"VN","name":"Việt Nam"}],"regions":[],"trial":{"days":14}})"},
        {200, R"({"result":{"signup":{"enabled":true},"countries":{"VN":1},"trial":[1]}})", true,
         R"({"signupEnabled":true,"countries":null,"regions":null,"trial":null})"},
        {200, R"({"signup":{"enabled":"yes"},"regions":["north"]})", true,
         R"({"signupEnabled":false,"countries":null,"regions":["north"],"trial":null})"},
        {200, R"({"result":[1]})", true, closed},
        {200, "<html>", true, closed},
        {404, "", true, closed},
        {405, R"({"result":{"signup":{"enabled":true}}})", true, closed},
        {501, "", true, closed},
        {503, "", false, R"("Không kết nối được máy chủ Sondrel. Kiểm tra mạng (Internet/VSAT) rồi thử lại.")"},
        {204, "", false, R"("Không kết nối được máy chủ Sondrel. Kiểm tra mạng (Internet/VSAT) rồi thử lại.")"},
    };
    for (const Case& c : cases) {
        backend.answer("GET", kCatalog, FakeAnswer::json(c.status, c.body));
        // With no language argument the failure text comes back in Vietnamese.
        const PageAnswer answer = call("sondrel_public_catalog");
        EXPECT_EQ(answer.ok, c.ok) << c.body;
        EXPECT_EQ(answer.value, c.answer) << c.status << ' ' << c.body;
    }
}

TEST_F(Signup, AnswerThatBreaksOffIsUnreachableNotClosed) {
    FakeAnswer cut = FakeAnswer::json(200, R"({"result":{"signup":{"enabled":true}}})");
    // The connection drops after 10 bytes of a 200 answer; a truncated body must not be mistaken
    // for a closed signup.
    cut.close_after_bytes = 10;
    backend.answer("GET", kCatalog, cut);
    EXPECT_EQ(call("sondrel_public_catalog", R"({"language":"en"})").value,
              R"("Cannot reach the Sondrel server. Check the network (Internet/VSAT) and try again.")");
    // The same holds for the resend timers, which would otherwise fall back to their defaults as
    // an empty body does.
    FakeAnswer cut_timers = FakeAnswer::json(200, R"({"result":{"expires_in_seconds":600}})");
    cut_timers.close_after_bytes = 5;
    backend.answer("POST", kResend, cut_timers);
    EXPECT_EQ(call("sondrel_register_resend", R"({"email":"a@b","language":"en"})").value, kUnreachableEn);
}

TEST_F(Signup, NoBackendIsUnreachable) {
    ::setenv("SONDREL_BACKEND_URL", ("http://127.0.0.1:" + std::to_string(free_port(SOCK_STREAM))).c_str(), 1);
    EXPECT_EQ(call("sondrel_register_resend", R"({"email":"a@b","language":"en"})").value, kUnreachableEn);
    EXPECT_EQ(call("sondrel_register_verify", R"({"email":"a@b","code":"123456","language":"en"})").value,
              kUnreachableEn);
}

// extra is spliced inside the form object just before its closing brace, so it must begin with a
// comma; the language is fixed to en.
std::string form(const std::string& email, const std::string& password, const std::string& country,
                 const std::string& terms, const std::string& extra = "") {
    return R"({"form":{"email":)" + quoted(email) + R"(,"password":)" + quoted(password) + R"(,"country":)" +
           quoted(country) + R"(,"termsVersion":)" + quoted(terms) + extra + R"(},"language":"en"})";
}

// Each form fails only the first check it breaks, in the order email, password, country, terms, so
// the all-empty form reports just the email.
TEST_F(Signup, FormChecksInOrderSendNothing) {
    struct Case {
        std::string args;
        std::string answer;
    };
    const std::string bad_email = error_object("invalid_email", "email", "Enter a valid email address.");
    const std::string short_password =
        error_object("password_too_short", "password", "The password needs at least 8 characters.");
    const std::string bad_country = error_object("invalid_country", "country", "Choose a country from the list.");
    const std::string terms = error_object("validation_failed", "terms",
                                           "You need to accept the Terms of Use to create an account.");
    // Seven ideographic spaces are seven characters, one short of eight. The country must be
    // exactly two ASCII letters, so three letters, a digit, an empty string and an accented letter
    // are all refused. Terms made only of blanks count as missing.
    const Case cases[] = {
        {form("", "", "", ""), bad_email},
        {form("  ", "12345678", "vn", "1"), bad_email},
        {form("ha.example.vn", "12345678", "vn", "1"), bad_email},
        {form("ha@x.vn", "1234567", "", ""), short_password},
        {form("ha@x.vn", "\u3000\u3000\u3000\u3000\u3000\u3000\u3000", "vn", "1"), short_password},
        {form("ha@x.vn", "12345678", "vnm", "1"), bad_country},
        {form("ha@x.vn", "12345678", "v1", "1"), bad_country},
        {form("ha@x.vn", "12345678", "", "1"), bad_country},
        {form("ha@x.vn", "12345678", "\xC3\xA9" "a", "1"), bad_country},
        {form("ha@x.vn", "12345678", "vn", ""), terms},
        {form("ha@x.vn", "12345678", "vn", " \t "), terms},
    };
    for (const Case& c : cases) EXPECT_EQ(call("sondrel_register", c.args).value, c.answer) << c.args;
    // Local failures never reach the network: the fake backend saw no request.
    EXPECT_TRUE(backend.requests().empty());
}

TEST_F(Signup, FormIsSentTrimmedWithTheAccountLanguage) {
    // Both timers are present, so neither default applies.
    backend.answer("POST", kRegister, FakeAnswer::json(200, R"({"result":{"expires_in_seconds":600,"resend_after_seconds":30}})"));
    // Eight Thai letters (24 bytes) are eight characters.
    const PageAnswer answer = call(
        "sondrel_register",
        form(" ha@x.vn ", "กขคงจฉชซ", " vn ", " 2024-05 ", R"(,"fullname":"  Trần Hà ","accountLanguage":"zh_hant")"));
    ASSERT_TRUE(answer.ok) << answer.value;
    EXPECT_EQ(answer.value, R"({"expiresInSeconds":600,"resendAfterSeconds":30})");
    const auto sent = backend.requests_to(kRegister);
    ASSERT_EQ(sent.size(), 1U);
    // Email, country, terms version and full name are trimmed and the country is uppercased.
    // accept_terms is added, zh_hant becomes zh-TW, and the keys are written in byte order.
    EXPECT_EQ(sent[0].body, R"({"accept_terms":true,"country":"VN","email":"ha@x.vn","fullname":"Trần Hà",)"
                            R"("language":"zh-TW","password":"กขคงจฉชซ","terms_version":"2024-05"})");
    // Registration goes out without an Authorization header.
    EXPECT_EQ(sent[0].header("Authorization"), nullptr);

    // A blank full name is sent as null, and an account language outside the known set falls back
    // to vi.
    call("sondrel_register", form("ha@x.vn", "12345678", "Vn", "1", R"(,"fullname":"  ","accountLanguage":"fr")"));
    EXPECT_EQ(backend.requests_to(kRegister).at(1).body,
              R"({"accept_terms":true,"country":"VN","email":"ha@x.vn","fullname":null,"language":"vi",)"
              R"("password":"12345678","terms_version":"1"})");
}

// Each malformed argument is reported with the argument and command names in the strict decoder's
// wording, before any request is made.
TEST_F(Signup, FormArgumentIsReadStrictly) {
    struct Case {
        const char* args;
        const char* answer;
    };
    const Case cases[] = {
        {R"({"form":{"email":"a@b","password":"12345678","country":"VN"}})",
         R"("invalid args `form` for command `sondrel_register`: missing field `termsVersion`")"},
        {R"({"form":{"email":"a@b","email":"c@d","password":"12345678","country":"VN","termsVersion":"1"}})",
         R"("invalid args `form` for command `sondrel_register`: duplicate field `email`")"},
        {R"({"form":{"email":"a@b","password":12345678,"country":"VN","termsVersion":"1"}})",
         R"("invalid args `form` for command `sondrel_register`: invalid type: integer `12345678`, expected a string")"},
        {R"({"form":"a@b"})",
         R"("invalid args `form` for command `sondrel_register`: invalid type: string \"a@b\", expected struct SignupForm")"},
        {R"({"form":null})",
         R"("invalid args `form` for command `sondrel_register`: invalid type: null, expected struct SignupForm")"},
        {R"({})",
         R"("invalid args `form` for command `sondrel_register`: command sondrel_register missing required key form")"},
        {R"({"code":"123456"})",
         R"("invalid args `email` for command `sondrel_register_verify`: command sondrel_register_verify missing required key email")"},
    };
    for (const Case& c : cases) {
        // Only the last case targets verify, and its expected text is the one that names that
        // command.
        const std::string command = std::string(c.answer).find("verify") != std::string::npos
                                        ? "sondrel_register_verify"
                                        : "sondrel_register";
        EXPECT_EQ(call(command, c.args).value, c.answer) << c.args;
    }
    // Unknown keys and a null optional are passed over.
    backend.answer("POST", kRegister, FakeAnswer::json(200, "{}"));
    EXPECT_TRUE(call("sondrel_register", form("a@b", "12345678", "VN", "1", R"(,"fullname":null,"extra":[1])")).ok);
    // The lenient case was the only one sent; every strict failure stopped before the backend.
    EXPECT_EQ(backend.requests().size(), 1U);
}

// Only positive whole JSON integers are kept. Missing, zero, fractional, float-written whole
// numbers, negative values and strings fall back to 900 seconds for expiry and 60 for resend,
// while the unsigned 64-bit maximum passes through.
TEST_F(Signup, CodeTimers) {
    struct Case {
        const char* body;
        const char* answer;
    };
    const Case cases[] = {
        {R"({"result":{"expires_in_seconds":600}})", R"({"expiresInSeconds":600,"resendAfterSeconds":60})"},
        {R"({"result":{"expires_in_seconds":0,"resend_after_seconds":0}})", R"({"expiresInSeconds":900,"resendAfterSeconds":60})"},
        {R"({"result":{"expires_in_seconds":600.5}})", R"({"expiresInSeconds":900,"resendAfterSeconds":60})"},
        {R"({"result":{"expires_in_seconds":600.0,"resend_after_seconds":6e1}})", R"({"expiresInSeconds":900,"resendAfterSeconds":60})"},
        {R"({"result":{"expires_in_seconds":-5,"resend_after_seconds":"30"}})", R"({"expiresInSeconds":900,"resendAfterSeconds":60})"},
        {R"({"expires_in_seconds":18446744073709551615,"resend_after_seconds":1})",
         R"({"expiresInSeconds":18446744073709551615,"resendAfterSeconds":1})"},
        {R"({"result":"sent"})", R"({"expiresInSeconds":900,"resendAfterSeconds":60})"},
        {"", R"({"expiresInSeconds":900,"resendAfterSeconds":60})"},
    };
    for (const Case& c : cases) {
        backend.answer("POST", kResend, FakeAnswer::json(200, c.body));
        // No language is given; the answer carries only the timers, so there is no text to
        // translate.
        EXPECT_EQ(call("sondrel_register_resend", R"({"email":" a@b "})").value, c.answer) << c.body;
    }
    // The email is trimmed in every resend body.
    for (const auto& sent : backend.requests_to(kResend)) EXPECT_EQ(sent.body, R"({"email":"a@b"})");
}

// The error code chooses both the field and the message, in the request's language; rate limits
// and signup_unavailable carry no field.
TEST_F(Signup, RefusedAnswersBecomeFieldErrors) {
    struct Case {
        int status;
        const char* body;
        const char* language;
        std::string answer;
    };
    // For validation_failed the detail path picks the field: password, terms_version (shown as
    // terms) and email map to fields, while fullname or an empty details list give the generic
    // check-your-details text with no field.
    const Case cases[] = {
        {409, R"({"errorCode":"email_taken"})", "en",
         error_object("email_taken", "email", "This email already has an account. Sign in or reset your password.")},
        {409, R"({"errorCode":"email_taken"})", "zh-TW",
         error_object("email_taken", "email", "這個電子郵件已經有帳戶。請登入或重設密碼。")},
        {429, R"({"errorCode":"too_many_requests"})", "vi",
         error_object("too_many_requests", nullptr, "Bạn đã thao tác quá nhiều lần. Thử lại sau ít phút.")},
        {429, R"({"errorCode":"rate_limited"})", "zh-CN", error_object("rate_limited", nullptr, "操作太频繁。请过几分钟再试。")},
        {400, R"({"errorCode":"country_not_available"})", "th",
         error_object("country_not_available", "country", "เลือกประเทศจากรายการ")},
        {400, R"({"errorCode":"password_matches_login"})", "zh-CN",
         error_object("password_matches_login", "password", "密码不能和邮箱相同。")},
        {400, R"({"errorCode":"password_too_long"})", "zh-TW", error_object("password_too_long", "password", "密碼太長。")},
        {503, R"({"errorCode":"signup_unavailable"})", "zh-CN",
         error_object("signup_unavailable", nullptr, "注册还没开放。请稍后再试。")},
        {400, R"({"errorCode":"validation_failed","details":[{"path":"password"}]})", "en",
         error_object("validation_failed", "password", "The password is too long.")},
        {400, R"({"errorCode":"validation_failed","details":[{"path":"terms_version"}]})", "vi",
         error_object("validation_failed", "terms", "Bạn cần đồng ý với Điều khoản sử dụng để tạo tài khoản.")},
        {400, R"({"errorCode":"validation_failed","details":[{"path":"email"}]})", "th",
         error_object("validation_failed", "email", "อีเมลไม่ถูกต้อง")},
        {400, R"({"errorCode":"validation_failed","details":[{"path":"fullname"}]})", "zh-CN",
         error_object("validation_failed", nullptr, "请再检查填写的资料。")},
        {400, R"({"errorCode":"validation_failed","details":[]})", "en",
         error_object("validation_failed", nullptr, "Check the details you entered.")},
        {500, R"({"errorCode":"validation_failed","details":[{"path":"country"}]})", "en",
         error_object("validation_failed", "country", "Choose a country from the list.")},
        // Codes match exactly; an unknown one keeps its code.
        {400, R"({"errorCode":"Email_Taken","message":"exists"})", "en", error_object("Email_Taken", nullptr, "exists")},
        {400, R"({"errorCode":"Email_Taken"})", "zh-CN", error_object("Email_Taken", nullptr, "未能完成。请稍后再试。")},
        {502, R"({"errorCode":"Email_Taken","message":"exists"})", "en", kUnreachableEn},
        {400, "", "th", error_object("error", nullptr, "ทำรายการไม่สำเร็จ กรุณาลองใหม่ภายหลัง")},
        {400, R"({"errorCode":"","message":""})", "en", error_object("error", nullptr, "That did not work. Try again later.")},
        {400, R"({"errorCode":7,"message":"seven"})", "en", error_object("error", nullptr, "seven")},
        {201, "", "en", error_object("error", nullptr, "That did not work. Try again later.")},
    };
    // A 500 is still read as a refusal, but a 502 becomes unreachable whatever its body. An
    // unknown code keeps its name and uses the server's message when one is given. An empty or
    // non-string code becomes error, and 201 is a failure too.
    for (const Case& c : cases) {
        backend.answer("POST", kRegister, FakeAnswer::json(c.status, c.body));
        const PageAnswer answer =
            call("sondrel_register", R"({"form":{"email":"a@b","password":"12345678","country":"VN","termsVersion":"1"},"language":")" +
                                         std::string(c.language) + "\"}");
        EXPECT_FALSE(answer.ok);
        EXPECT_EQ(answer.value, c.answer) << c.status << ' ' << c.body << ' ' << c.language;
    }
}

TEST_F(Signup, VerifyCodeIsCleanedAndCheckedBeforeSending) {
    // Codes of the wrong length, with a letter, in full-width digits, or with only five digits
    // once spaces are removed are all refused locally.
    const std::string six_digits_en = error_object("validation_failed", "code", "The code has 6 digits.");
    for (const char* code : {"12345", "1234567", "12345a", "１２３４５６", "", "12 34 5"}) {
        EXPECT_EQ(call("sondrel_register_verify", R"({"email":"a@b","language":"en","code":)" + quoted(code) + "}").value,
                  six_digits_en)
            << code;
    }
    EXPECT_EQ(call("sondrel_register_verify", R"({"email":"a@b","language":"zh-TW","code":"1"})").value,
              error_object("validation_failed", "code", "驗證碼是 6 位數字。"));
    // Neither the English nor the Chinese refusal sent anything.
    EXPECT_TRUE(backend.requests().empty());

    backend.answer("POST", kVerify, FakeAnswer::json(400, R"({"errorCode":"invalid_signup_code"})"));
    // The body carries this computer's own identity, so the expected text is built from what
    // device_identity() reads.
    const DeviceIdentity& device = device_identity();
    // Spaces, hyphens, tabs, newlines and Unicode blanks such as ideographic and no-break spaces
    // are stripped, leaving 123456 in each case.
    for (const char* code : {"123 456", "123-456", "\u3000 1\u00a02\u20283\u0085-4\t5\n6 "}) {
        const PageAnswer answer =
            call("sondrel_register_verify", R"({"email":" a@b ","language":"en","code":)" + quoted(code) + "}");
        EXPECT_EQ(answer.value, error_object("invalid_signup_code", "code", "The code is wrong or has expired."));
        // client is desktop, the email is trimmed, and the keys are in byte order.
        EXPECT_EQ(backend.requests_to(kVerify).back().body,
                  R"({"client":"desktop","code":"123456","device_name":)" + quoted(device.device_name) +
                      R"(,"device_os":)" + quoted(device.device_os) + R"(,"email":"a@b"})")
            << code;
    }
}

TEST_F(Signup, VerifySignsInOnlyOnAUsable200) {
    // Starts from a session whose access token is access-1, so each refusal can be checked to
    // leave it in place.
    sign_in(3600);
    const struct {
        int status;
        const char* body;
        std::string answer;
    } refusals[] = {
        {201, R"({"result":{"accessToken":"a","refreshToken":"r"}})",
         error_object("error", nullptr, "That did not work. Try again later.")},
        {200, R"({"result":{"accessToken":"a"}})", kUnreachableEn},
        {400, R"({"errorCode":"too_many_attempts"})",
         error_object("too_many_attempts", "code", "Too many wrong codes. Ask for a new code.")},
    };
    // A 201 is refused outright, a 200 without a refresh token reads as unreachable, and
    // too_many_attempts lands on the code field; none of them replaces the session.
    for (const auto& c : refusals) {
        backend.answer("POST", kVerify, FakeAnswer::json(c.status, c.body));
        EXPECT_EQ(call("sondrel_register_verify", R"({"email":"a@b","code":"123456","language":"en"})").value, c.answer);
        // The session is shared state, so it is read under its mutex.
        std::lock_guard lock(auth->session_mutex);
        EXPECT_EQ(auth->session->access_token, "access-1") << c.status;
    }

    backend.answer("POST", kVerify,
                   FakeAnswer::json(200, R"({"result":{"accessToken":"a9","refreshToken":"r9","user":{"id":9,"email":"a@b"},)"
                                         R"("signedOutDevices":[{"device_name":"Máy cũ"}]}})"));
    const PageAnswer answer = call("sondrel_register_verify", R"({"email":"a@b","code":"123456","language":"en"})");
    ASSERT_TRUE(answer.ok) << answer.value;
    // Missing user fields come out null, the backend URL is echoed back, and signed-out devices
    // are reduced to their names.
    EXPECT_EQ(answer.value, R"({"signedIn":true,"backendUrl":")" + backend.base_url() +
                                R"(","user":{"email":"a@b","fullname":null,"id":9,"language":null,"role":null,)"
                                R"("username":null},"mustChangePassword":false,"message":null,"signedOutDevices":["Máy cũ"]})");
    // The refresh token goes to the keychain and the access token into the session.
    EXPECT_EQ(keychain->stored(), "r9");
    std::lock_guard lock(auth->session_mutex);
    EXPECT_EQ(auth->session->access_token, "a9");
}

// Each message with a row in the Chinese table comes out in Chinese; those
// without one stay English. A literal that drifts from its key shows up here.
TEST(FieldErrors, ChineseWhereTheTableHasARow) {
    struct Case {
        const char* body;
        const char* simplified;
        const char* traditional;
    };
    // Besides codes with rows, unknown codes get a generic Chinese text, while invalid_email,
    // country_required and the accept_terms path have no row and stay English in both scripts.
    const Case cases[] = {
        {R"({"errorCode":"email_taken"})", "这个邮箱已经有账户。请登录或重置密码。", "這個電子郵件已經有帳戶。請登入或重設密碼。"},
        {R"({"errorCode":"too_many_requests"})", "操作太频繁。请过几分钟再试。", "操作太頻繁。請過幾分鐘再試。"},
        {R"({"errorCode":"too_many_attempts"})", "验证码错得太多。请重新发送。", "驗證碼錯得太多。請重新寄出。"},
        {R"({"errorCode":"password_too_long"})", "密码太长。", "密碼太長。"},
        {R"({"errorCode":"password_too_short"})", "密码至少 8 个字符。", "密碼至少 8 個字元。"},
        {R"({"errorCode":"password_matches_login"})", "密码不能和邮箱相同。", "密碼不能和電子郵件相同。"},
        {R"({"errorCode":"signup_unavailable"})", "注册还没开放。请稍后再试。", "註冊還沒開放。請稍後再試。"},
        {R"({"errorCode":"invalid_signup_code"})", "验证码不正确或已过期。", "驗證碼不正確或已過期。"},
        {R"({"errorCode":"validation_failed","details":[{"path":"code"}]})", "验证码是 6 位数字。", "驗證碼是 6 位數字。"},
        {R"({"errorCode":"validation_failed","details":[{"path":"password"}]})", "密码太长。", "密碼太長。"},
        {R"({"errorCode":"validation_failed"})", "请再检查填写的资料。", "請再檢查填寫的資料。"},
        {R"({"errorCode":"other"})", "未能完成。请稍后再试。", "未能完成。請稍後再試。"},
        {R"({"errorCode":"invalid_email"})", "Enter a valid email address.", "Enter a valid email address."},
        {R"({"errorCode":"country_required"})", "Choose a country from the list.", "Choose a country from the list."},
        {R"({"errorCode":"validation_failed","details":[{"path":"accept_terms"}]})",
         "You need to accept the Terms of Use to create an account.",
         "You need to accept the Terms of Use to create an account."},
    };
    for (const Case& c : cases) {
        const nlohmann::json body = nlohmann::json::parse(c.body);
        // register_error is called directly with status 400, without the dispatcher.
        EXPECT_EQ(register_error(400, body, UiLanguage::simplified_chinese).message, c.simplified) << c.body;
        EXPECT_EQ(register_error(400, body, UiLanguage::traditional_chinese).message, c.traditional) << c.body;
    }
    EXPECT_EQ(unreachable_error(UiLanguage::traditional_chinese).message,
              "連不上 Sondrel 伺服器。請檢查網路（網際網路/VSAT）後再試。");
}

TEST(FieldErrors, WrittenWithTheirKeysInByteOrder) {
    // A named field is written as a string and the unreachable error, which has none, writes null;
    // keys follow byte order.
    EXPECT_EQ(serialize_field_error(field_error_new("email_taken", "m", "email")).dump(),
              R"({"code":"email_taken","field":"email","message":"m"})");
    EXPECT_EQ(serialize_field_error(unreachable_error(UiLanguage::thai)).dump(),
              R"({"code":"unreachable","field":null,"message":"เชื่อมต่อเซิร์ฟเวอร์ Sondrel ไม่ได้ ตรวจสอบเครือข่าย (อินเทอร์เน็ต/VSAT) แล้วลองอีกครั้ง"})");
}

}  // namespace
}  // namespace sondrel::testing
