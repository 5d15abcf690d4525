// The interface language and the Chinese table, row by row.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "sondrel_auth/localized_text.hpp"
#include "sondrel_auth/ui_language.hpp"

namespace sondrel {
namespace {

// Absent, empty, blank, one-letter and unknown codes all give vietnamese, and "vi" does too.
// Non-ASCII spaces such as U+3000 and U+00A0 are trimmed as well as ASCII ones. Case and the '-'
// or '_' separator make no difference. Bare "zh" and "zh-Hans" give simplified, while "zh-HK" and
// "zh-MO" give traditional.
TEST(UiLanguage, CodesFromThePage) {
    struct Case {
        // std::nullopt means no code was given, which is a different input from an empty string,
        // though both resolve the same.
        std::optional<std::string_view> code;
        UiLanguage expected;
    };
    const Case cases[] = {
        {std::nullopt, UiLanguage::vietnamese},
        {"", UiLanguage::vietnamese},
        {"   ", UiLanguage::vietnamese},
        {"e", UiLanguage::vietnamese},
        {" EN ", UiLanguage::english},
        {"english", UiLanguage::english},
        {"\u3000en\u00a0", UiLanguage::english},
        {"th-TH", UiLanguage::thai},
        {"thai", UiLanguage::thai},
        {"zh", UiLanguage::simplified_chinese},
        {"zh-CN", UiLanguage::simplified_chinese},
        {"ZH_cn", UiLanguage::simplified_chinese},
        {"zh-Hans", UiLanguage::simplified_chinese},
        {"zh-TW", UiLanguage::traditional_chinese},
        {"zh_Hant", UiLanguage::traditional_chinese},
        {"zh-HK", UiLanguage::traditional_chinese},
        {"zh-MO", UiLanguage::traditional_chinese},
        {"fr", UiLanguage::vietnamese},
        {"vi", UiLanguage::vietnamese},
        {"de-CH", UiLanguage::vietnamese},
    };
    for (const Case& c : cases) {
        // The failure message names the code that failed, printing "(absent)" for std::nullopt so
        // the row can be found in the output.
        EXPECT_EQ(ui_language_from_code(c.code), c.expected) << (c.code ? std::string(*c.code) : "(absent)");
    }
}

// Reading a code and writing one are not inverses for every input: "zh-Hans" is read as
// simplified_chinese, but simplified_chinese is always sent back as "zh-CN".
TEST(UiLanguage, CodesSentToTheBackend) {
    EXPECT_EQ(ui_language_code(UiLanguage::vietnamese), "vi");
    EXPECT_EQ(ui_language_code(UiLanguage::english), "en");
    EXPECT_EQ(ui_language_code(UiLanguage::thai), "th");
    EXPECT_EQ(ui_language_code(UiLanguage::simplified_chinese), "zh-CN");
    EXPECT_EQ(ui_language_code(UiLanguage::traditional_chinese), "zh-TW");
}

// One table entry: an English sentence and the exact Simplified and Traditional forms that
// localized must return for it.
struct Row {
    const char* english;
    const char* simplified;
    const char* traditional;
};

// Rows whose two Chinese forms are equal, such as "Stopped", are still checked against both
// variants.
const Row kRows[] = {
    {"Stopped",
     "已停止",
     "已停止"},
    {"selected zone",
     "所选渔区",
     "所選漁區"},
    {"Unnamed device",
     "未命名设备",
     "未命名裝置"},
    {"Invalid zone id.",
     "渔区编号无效。",
     "漁區編號無效。"},
    {"Invalid coordinates",
     "坐标无效",
     "座標無效"},
    {"Sondrel server error",
     "Sondrel 服务器报错",
     "Sondrel 伺服器報錯"},
    {"The question is empty",
     "问题是空的",
     "問題是空的"},
    {"The code has 6 digits.",
     "验证码是 6 位数字。",
     "驗證碼是 6 位數字。"},
    {"The password is too long.",
     "密码太长。",
     "密碼太長。"},
    {"The new password is too long.",
     "新密码太长。",
     "新密碼太長。"},
    {"Check the details you entered.",
     "请再检查填写的资料。",
     "請再檢查填寫的資料。"},
    {"The current password is wrong.",
     "当前密码不正确。",
     "目前密碼不正確。"},
    {"The code is wrong or has expired.",
     "验证码不正确或已过期。",
     "驗證碼不正確或已過期。"},
    {"Wrong username/email or password.",
     "用户名/邮箱或密码不正确。",
     "使用者名稱/電子郵件或密碼不正確。"},
    {"That did not work. Try again later.",
     "未能完成。请稍后再试。",
     "未能完成。請稍後再試。"},
    {"The password must differ from your email.",
     "密码不能和邮箱相同。",
     "密碼不能和電子郵件相同。"},
    {"The password needs at least 8 characters.",
     "密码至少 8 个字符。",
     "密碼至少 8 個字元。"},
    {"Too many wrong codes. Ask for a new code.",
     "验证码错得太多。请重新发送。",
     "驗證碼錯得太多。請重新寄出。"},
    {"This account is disabled. Contact support.",
     "这个账户已停用。请联系支持。",
     "這個帳戶已停用。請聯絡支援。"},
    {"The new password needs at least 8 characters.",
     "新密码至少 8 个字符。",
     "新密碼至少 8 個字元。"},
    {"The new password must differ from the old one.",
     "新密码必须和旧密码不同。",
     "新密碼必須和舊密碼不同。"},
    {"Too many requests. Try again in a few minutes.",
     "操作太频繁。请过几分钟再试。",
     "操作太頻繁。請過幾分鐘再試。"},
    {"Sign-up is not open yet. Please try again later.",
     "注册还没开放。请稍后再试。",
     "註冊還沒開放。請稍後再試。"},
    {"The password must differ from the username and email.",
     "密码不能和用户名或邮箱相同。",
     "密碼不能和使用者名稱或電子郵件相同。"},
    {"Too many failed attempts. Try again in a few minutes.",
     "失败次数太多。请过几分钟再试。",
     "失敗次數太多。請過幾分鐘再試。"},
    {"This email already has an account. Sign in or reset your password.",
     "这个邮箱已经有账户。请登录或重置密码。",
     "這個電子郵件已經有帳戶。請登入或重設密碼。"},
    {"Cannot reach the Sondrel server. Check the network (Internet/VSAT) and try again.",
     "连不上 Sondrel 服务器。请检查网络（互联网/VSAT）后再试。",
     "連不上 Sondrel 伺服器。請檢查網路（網際網路/VSAT）後再試。"},
};

// For the two Chinese languages the result here comes from the English argument, since the same
// Vietnamese and Thai arguments go with every row.
TEST(Localized, EveryChineseRowInBothVariants) {
    // The set records the byte length of every English key, so adding, removing or rewording a row
    // forces the expected set to change as well. Equal lengths collapse into one entry: "Check the
    // details you entered." and "The current password is wrong." are both 30 bytes.
    std::set<std::size_t> lengths;
    for (const Row& row : kRows) {
        EXPECT_EQ(localized(UiLanguage::simplified_chinese, "vi", row.english, "th"), row.simplified) << row.english;
        EXPECT_EQ(localized(UiLanguage::traditional_chinese, "vi", row.english, "th"), row.traditional) << row.english;
        lengths.insert(std::string_view(row.english).size());
    }
    // Every English key is ASCII, so these byte sizes are also character counts.
    EXPECT_EQ(lengths, (std::set<std::size_t>{7, 13, 14, 16, 19, 20, 21, 22, 25, 29, 30, 33, 35, 41, 42, 45, 46, 48, 53,
                                              66, 81}));
}

// For the three languages that get their text as arguments, localized returns that argument
// unchanged.
TEST(Localized, ThreeLiteralLanguagesPickTheirOwn) {
    EXPECT_EQ(localized(UiLanguage::vietnamese, "Thiết bị không tên", "Unnamed device", "อุปกรณ์ไม่มีชื่อ"),
              "Thiết bị không tên");
    EXPECT_EQ(localized(UiLanguage::english, "Thiết bị không tên", "Unnamed device", "อุปกรณ์ไม่มีชื่อ"),
              "Unnamed device");
    EXPECT_EQ(localized(UiLanguage::thai, "Thiết bị không tên", "Unnamed device", "อุปกรณ์ไม่มีชื่อ"),
              "อุปกรณ์ไม่มีชื่อ");
}

// Changing case, dropping a period, adding a trailing space, doubling a space or shortening a
// sentence each means no match, and the English comes back as given. The empty string comes back
// unchanged too.
TEST(Localized, NearMissesStayEnglish) {
    for (const char* english : {"Selected zone", "Invalid zone id", "selected zone ", "Unnamed  device",
                                "Cannot reach the Sondrel server. Check the network and try again.", ""}) {
        EXPECT_EQ(localized(UiLanguage::simplified_chinese, "vi", english, "th"), english);
        // chinese_for_english with true as its second argument gives the same fallback as
        // localized.
        EXPECT_EQ(chinese_for_english(english, true), english);
    }
}

}  // namespace
}  // namespace sondrel
