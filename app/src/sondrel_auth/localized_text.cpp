// The Chinese table is two constant tables: English to Simplified, and
// Simplified to Traditional. Messages are looked up on every error path and
// in the assistant's tool loop, so the first table is ordered by the byte
// length of its keys: a text whose length no key has is turned away by a
// binary search on lengths, and the rest compare against the few keys of
// their length.
#include "sondrel_auth/localized_text.hpp"

#include <algorithm>
#include <array>

namespace sondrel {

namespace {

// One row of either table; the views point at literals, so they live as long as the program.
struct Translation {
    std::string_view from;
    std::string_view to;
};

// Ordered by the byte length of the English key.
constexpr std::array<Translation, 27> kSimplified = {{
    {"Stopped", "已停止"},
    {"selected zone", "所选渔区"},
    {"Unnamed device", "未命名设备"},
    {"Invalid zone id.", "渔区编号无效。"},
    {"Invalid coordinates", "坐标无效"},
    {"Sondrel server error", "Sondrel 服务器报错"},
    {"The question is empty", "问题是空的"},
    {"The code has 6 digits.", "验证码是 6 位数字。"},
    {"The password is too long.", "密码太长。"},
    {"The new password is too long.", "新密码太长。"},
    {"Check the details you entered.", "请再检查填写的资料。"},
    {"The current password is wrong.", "当前密码不正确。"},
    {"The code is wrong or has expired.", "验证码不正确或已过期。"},
    {"Wrong username/email or password.", "用户名/邮箱或密码不正确。"},
    {"That did not work. Try again later.", "未能完成。请稍后再试。"},
    {"The password must differ from your email.", "密码不能和邮箱相同。"},
    {"The password needs at least 8 characters.", "密码至少 8 个字符。"},
    {"Too many wrong codes. Ask for a new code.", "验证码错得太多。请重新发送。"},
    {"This account is disabled. Contact support.", "这个账户已停用。请联系支持。"},
    {"The new password needs at least 8 characters.", "新密码至少 8 个字符。"},
    {"The new password must differ from the old one.", "新密码必须和旧密码不同。"},
    {"Too many requests. Try again in a few minutes.", "操作太频繁。请过几分钟再试。"},
    {"Sign-up is not open yet. Please try again later.", "注册还没开放。请稍后再试。"},
    {"The password must differ from the username and email.", "密码不能和用户名或邮箱相同。"},
    {"Too many failed attempts. Try again in a few minutes.", "失败次数太多。请过几分钟再试。"},
    {"This email already has an account. Sign in or reset your password.", "这个邮箱已经有账户。请登录或重置密码。"},
    {"Cannot reach the Sondrel server. Check the network (Internet/VSAT) and try again.", "连不上 Sondrel 服务器。请检查网络（互联网/VSAT）后再试。"},
}};

// Checked at compile time because equal_range below relies on this order; only lengths are
// compared, so keys of equal length may come in any order.
static_assert(std::is_sorted(kSimplified.begin(), kSimplified.end(),
                             [](const Translation& a, const Translation& b) { return a.from.size() < b.from.size(); }),
              "the English keys must be ordered by length");

// Keyed by the Simplified text, not the English. It has one row fewer: "已停止" has no row here, so
// for "Stopped" the Traditional lookup falls back to the Simplified text. It is searched linearly.
constexpr std::array<Translation, 26> kTraditional = {{
    {"所选渔区", "所選漁區"},
    {"未命名设备", "未命名裝置"},
    {"渔区编号无效。", "漁區編號無效。"},
    {"坐标无效", "座標無效"},
    {"Sondrel 服务器报错", "Sondrel 伺服器報錯"},
    {"问题是空的", "問題是空的"},
    {"验证码是 6 位数字。", "驗證碼是 6 位數字。"},
    {"密码太长。", "密碼太長。"},
    {"新密码太长。", "新密碼太長。"},
    {"请再检查填写的资料。", "請再檢查填寫的資料。"},
    {"当前密码不正确。", "目前密碼不正確。"},
    {"验证码不正确或已过期。", "驗證碼不正確或已過期。"},
    {"用户名/邮箱或密码不正确。", "使用者名稱/電子郵件或密碼不正確。"},
    {"未能完成。请稍后再试。", "未能完成。請稍後再試。"},
    {"密码不能和邮箱相同。", "密碼不能和電子郵件相同。"},
    {"密码至少 8 个字符。", "密碼至少 8 個字元。"},
    {"验证码错得太多。请重新发送。", "驗證碼錯得太多。請重新寄出。"},
    {"这个账户已停用。请联系支持。", "這個帳戶已停用。請聯絡支援。"},
    {"新密码至少 8 个字符。", "新密碼至少 8 個字元。"},
    {"新密码必须和旧密码不同。", "新密碼必須和舊密碼不同。"},
    {"操作太频繁。请过几分钟再试。", "操作太頻繁。請過幾分鐘再試。"},
    {"注册还没开放。请稍后再试。", "註冊還沒開放。請稍後再試。"},
    {"密码不能和用户名或邮箱相同。", "密碼不能和使用者名稱或電子郵件相同。"},
    {"失败次数太多。请过几分钟再试。", "失敗次數太多。請過幾分鐘再試。"},
    {"这个邮箱已经有账户。请登录或重置密码。", "這個電子郵件已經有帳戶。請登入或重設密碼。"},
    {"连不上 Sondrel 服务器。请检查网络（互联网/VSAT）后再试。", "連不上 Sondrel 伺服器。請檢查網路（網際網路/VSAT）後再試。"},
}};

}  // namespace

std::string chinese_for_english(std::string_view english, bool traditional) {
    // The comparator looks only at byte length, so the range holds every key of exactly the
    // English text's length. "Stopped" (7 bytes) gives a range of one row, and a length no key has
    // gives an empty range.
    const auto [first, last] = std::equal_range(
        kSimplified.begin(), kSimplified.end(), Translation{english, {}},
        [](const Translation& a, const Translation& b) { return a.from.size() < b.from.size(); });
    // Within the range the keys are compared byte for byte, so a change of case or spacing finds
    // no row.
    const auto row = std::find_if(first, last, [&](const Translation& t) { return t.from == english; });
    // An unknown text comes back unchanged, so the Chinese interfaces show it in English.
    if (row == last) return std::string(english);
    if (!traditional) return std::string(row->to);
    const auto traditional_row = std::find_if(kTraditional.begin(), kTraditional.end(),
                                              [&](const Translation& t) { return t.from == row->to; });
    // A Simplified text with no Traditional row is shown as it is.
    return std::string(traditional_row == kTraditional.end() ? row->to : traditional_row->to);
}

std::string localized(UiLanguage language, std::string_view vietnamese, std::string_view english,
                      std::string_view thai) {
    switch (language) {
        case UiLanguage::vietnamese:
            return std::string(vietnamese);
        case UiLanguage::english:
            return std::string(english);
        case UiLanguage::thai:
            return std::string(thai);
        case UiLanguage::simplified_chinese:
            return chinese_for_english(english, false);
        case UiLanguage::traditional_chinese:
            return chinese_for_english(english, true);
    }
    // Reached only for a value outside the enumerators; it falls back to Vietnamese.
    return std::string(vietnamese);
}

}  // namespace sondrel
