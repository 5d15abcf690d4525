#include "sondrel_auth/account_commands.hpp"

#include <utility>
#include <variant>

#include "sondrel_auth/backend_answers.hpp"
#include "sondrel_auth/backend_requests.hpp"
#include "sondrel_auth/device_identity.hpp"
#include "sondrel_auth/localized_text.hpp"
#include "sondrel_auth/login_error_message.hpp"
#include "sondrel_auth/service_texts.hpp"
#include "sondrel_auth/session.hpp"
#include "sondrel_auth/session_refresh.hpp"
#include "text/unicode_text.hpp"

namespace sondrel {

namespace {

// A refused request gets its message from the table; a server failure
// never shows the server's own text.
Error refused_answer(const JsonReply& reply, UiLanguage language) {
    const ErrorAnswer error = parse_error_answer(reply.status, reply.body);
    if (const auto* rejection = std::get_if<Rejection>(&error)) {
        return Error{login_error_message(rejection->error_code, rejection->message, language)};
    }
    return Error{unreachable_text(language)};
}

}  // namespace

nlohmann::ordered_json sondrel_session(AuthState& auth, UiLanguage language) {
    return session_json(session_info(auth, language));
}

Result<nlohmann::ordered_json> sondrel_login(AuthState& auth, std::string_view login, std::string_view password,
                                             UiLanguage language) {
    const std::string_view trimmed = trim_white_space(login);
    if (trimmed.empty() || password.empty()) {
        return Error{localized(language, "Nhập tên đăng nhập (hoặc email) và mật khẩu.",
                               "Enter your username (or email) and password.",
                               "กรอกชื่อผู้ใช้ (หรืออีเมล) และรหัสผ่าน")};
    }
    const DeviceIdentity& device = device_identity();
    // nlohmann::json writes its keys in byte order, as the backend expects.
    const nlohmann::json body = {{"login", trimmed},
                                 {"password", password},
                                 {"client", "desktop"},
                                 {"deviceName", device.device_name},
                                 {"device_name", device.device_name},
                                 {"device_os", device.device_os}};
    const ApiOutcome outcome = api_request("/api/v1/auth/login", body, std::nullopt);
    const auto* reply = std::get_if<JsonReply>(&outcome);
    if (reply == nullptr) return Error{unreachable_text(language)};
    if (reply->status != 200) return refused_answer(*reply, language);
    std::optional<TokenAnswer> answer = parse_token_answer(reply->body, auth.clock);
    if (!answer) return Error{unreachable_text(language)};
    return session_json(store_session(auth, *answer, reply->body, language));
}

void sondrel_logout(AuthState& auth, const std::function<void()>& signed_out) {
    // The keychain is marked as read before the session goes: a first
    // ensure_session running in between would otherwise restore the stored
    // token this sign-out is about to delete, and keep the user signed in.
    {
        std::lock_guard checked_lock(auth.keychain_checked_mutex);
        auth.keychain_checked = true;
    }
    std::optional<Session> removed;
    std::shared_ptr<RefreshRun> refreshing;
    {
        // Held for a moment only: a refresh under way is let go, not
        // waited for, and tells the service itself when it ends.
        std::lock_guard session_lock(auth.session_mutex);
        removed = std::exchange(auth.session, std::nullopt);
        refreshing = let_refresh_go(auth, true);
    }
    if (signed_out) signed_out();
    delete_refresh_token(auth);
    // The user is signed out on this device now; the service hears of it
    // in the background, which on a poor link may take up to the client's
    // time limit, and its answer does not matter.
    if (removed && !refreshing) tell_signed_out(auth, std::move(removed->refresh_token));
}

Result<nlohmann::ordered_json> sondrel_change_password(AuthState& auth, std::string_view current_password,
                                                       std::string_view new_password, UiLanguage language) {
    const SessionCheck check = ensure_session(auth);
    if (check.state == SessionCheck::State::failure) return Error{unreachable_text(language)};
    if (check.state == SessionCheck::State::signed_out) {
        return Error{localized(language, "Phiên đăng nhập đã hết. Đăng nhập lại rồi đổi mật khẩu.",
                               "Your session has ended. Sign in again, then change the password.",
                               "เซสชันหมดอายุแล้ว กรุณาเข้าสู่ระบบใหม่แล้วเปลี่ยนรหัสผ่าน")};
    }
    const std::string& token = check.text;
    const nlohmann::json body = {{"currentPassword", current_password}, {"newPassword", new_password}};
    const ApiOutcome outcome = api_request("/api/v1/auth/change-password", body, token);
    const auto* reply = std::get_if<JsonReply>(&outcome);
    if (reply == nullptr) return Error{unreachable_text(language)};
    if (reply->status != 200) return refused_answer(*reply, language);

    const ApiOutcome me = api_request("/api/v1/me", std::nullopt, token);
    if (const auto* user = std::get_if<JsonReply>(&me);
        user != nullptr && user->status == 200 && user->body.is_object() && user->body.contains("result")) {
        std::lock_guard session_lock(auth.session_mutex);
        if (auth.session) auth.session->user = user->body.at("result");
    }
    return session_json(session_info(auth, language));
}

}  // namespace sondrel
