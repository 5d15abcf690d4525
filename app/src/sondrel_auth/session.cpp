#include "sondrel_auth/session.hpp"

#include <chrono>
#include <iostream>
#include <utility>

#include "sondrel_auth/backend_base_url.hpp"
#include "sondrel_auth/localized_text.hpp"
#include "sondrel_auth/session_refresh.hpp"
#include "text/unicode_text.hpp"

namespace sondrel {

namespace {

std::int64_t unix_now(const AuthState& auth) {
    return std::chrono::floor<std::chrono::seconds>(auth.clock()).time_since_epoch().count();
}

SessionCheck token(std::string text) { return {SessionCheck::State::token, std::move(text)}; }
SessionCheck signed_out() { return {SessionCheck::State::signed_out, {}}; }
SessionCheck failure(std::string text) { return {SessionCheck::State::failure, std::move(text)}; }
SessionCheck stopped() { return {SessionCheck::State::stopped, {}}; }

// The `session` lock; not taken (a lock that owns nothing) when the caller
// was stopped while another caller held it. Without a stop check it waits
// as long as it takes.
std::unique_lock<StoppableMutex> lock_session(AuthState& auth, const http::StopCheck& stop_when) {
    if (!auth.session_mutex.lock_unless(stop_when)) return std::unique_lock<StoppableMutex>();
    return std::unique_lock(auth.session_mutex, std::adopt_lock);
}

// Step 2 of ensure_session: a refresh token left by an earlier run becomes
// a session that must be refreshed before use. Called with `session` held.
void restore_from_keychain(AuthState& auth) {
    std::lock_guard checked_lock(auth.keychain_checked_mutex);
    if (auth.keychain_checked || auth.session) return;
    auth.keychain_checked = true;
    Result<std::optional<std::string>> stored = auth.keychain->read();
    // Any keychain error means "no stored sign-in".
    if (!stored || !*stored || trim_white_space(**stored).empty()) return;
    auth.session = Session{{}, std::move(**stored), nullptr, 0};
}

std::string unnamed_device(UiLanguage language) {
    return localized(language, "Thiết bị không tên", "Unnamed device", "อุปกรณ์ไม่มีชื่อ");
}

std::vector<std::string> signed_out_devices(const nlohmann::json& body, UiLanguage language) {
    std::vector<std::string> names;
    const nlohmann::json* list = nullptr;
    for (const char* pointer : {"/result/signed_out_devices", "/result/signedOutDevices", "/signed_out_devices",
                                "/signedOutDevices"}) {
        const nlohmann::json::json_pointer at(pointer);
        if (body.contains(at) && body.at(at).is_array()) {
            list = &body.at(at);
            break;
        }
    }
    if (list == nullptr) return names;
    for (const nlohmann::json& element : *list) {
        std::optional<std::string> text;
        if (element.is_string()) {
            text = element.get<std::string>();
        } else if (element.is_object()) {
            for (const char* key : {"device_name", "deviceName", "name"}) {
                if (const auto found = element.find(key); found != element.end() && found->is_string()) {
                    text = found->get<std::string>();
                    break;
                }
            }
            if (!text) {
                names.push_back(unnamed_device(language));
                continue;
            }
        } else {
            continue;
        }
        std::optional<std::string> cleaned = clean_device_text(*text);
        names.push_back(cleaned ? std::move(*cleaned) : unnamed_device(language));
    }
    return names;
}

}  // namespace

SessionCheck ensure_session(AuthState& auth, const http::StopCheck& stop_when) {
    while (true) {
        std::shared_ptr<RefreshRun> run;
        {
            const std::unique_lock session_lock = lock_session(auth, stop_when);
            if (!session_lock) return stopped();
            restore_from_keychain(auth);
            if (!auth.session) return signed_out();
            if (auth.session->access_expires_at - unix_now(auth) > 60) return token(auth.session->access_token);
            run = auth.refresh_run;
            if (!run) {
                // The one check before a refresh: a caller that has given
                // up (Stop, sign-out) starts none, also after a 401
                // (force_refresh).
                if (http::asked_to_stop(stop_when)) return stopped();
                run = start_refresh(auth);
            }
        }
        const std::optional<RefreshRun::Outcome> outcome = run->wait(stop_when);
        if (!outcome) return stopped();
        switch (outcome->end) {
            case RefreshRun::End::token:
                return token(outcome->text);
            case RefreshRun::End::signed_out:
                return signed_out();
            case RefreshRun::End::failure:
                return failure(outcome->text);
            case RefreshRun::End::let_go:
                // A sign-in or sign-out came first: its session counts.
                if (http::asked_to_stop(stop_when)) return stopped();
                break;
        }
    }
}

SessionCheck force_refresh(AuthState& auth, std::string_view refused_token, const http::StopCheck& stop_when) {
    {
        const std::unique_lock session_lock = lock_session(auth, stop_when);
        if (!session_lock || http::asked_to_stop(stop_when)) return stopped();
        // Only the refused token is renewed: one that another caller has
        // renewed meanwhile is handed out as it is.
        if (auth.session && auth.session->access_token == refused_token) auth.session->access_expires_at = 0;
    }
    return ensure_session(auth, stop_when);
}

AuthedReply authed_request(AuthState& auth, std::string_view method, std::string_view path,
                           const std::optional<nlohmann::json>& body,
                           std::optional<std::chrono::milliseconds> time_limit, const http::StopCheck& stop_when) {
    const auto stopped = [&stop_when] { return http::asked_to_stop(stop_when); };
    if (stopped()) return {AuthedReply::State::stopped, {}};
    const std::string base_url = backend_base_url();
    SessionCheck check = ensure_session(auth, stop_when);
    for (int attempt = 0;; ++attempt) {
        if (check.state == SessionCheck::State::failure) return {AuthedReply::State::unreachable, {}};
        if (check.state == SessionCheck::State::signed_out) return {AuthedReply::State::signed_out, {}};
        if (check.state == SessionCheck::State::stopped || stopped()) return {AuthedReply::State::stopped, {}};
        ApiOutcome outcome = send_json(method, base_url, path, body, check.text, time_limit, stop_when);
        if (std::holds_alternative<TransportFailure>(outcome)) {
            return {stopped() ? AuthedReply::State::stopped : AuthedReply::State::unreachable, {}};
        }
        JsonReply& reply = std::get<JsonReply>(outcome);
        if (reply.body_cut && stopped()) return {AuthedReply::State::stopped, {}};
        if (reply.status != 401) return {AuthedReply::State::reply, std::move(reply)};
        // A second 401 after a fresh token: signed out, session kept.
        if (attempt > 0) {
            tell_token_refused(auth, check.text);
            return {AuthedReply::State::signed_out, {}};
        }
        // A request already given up does not touch the session at all:
        // it neither waits for another caller's refresh nor marks the token
        // expired (force_refresh would start no refresh for it either).
        if (stopped()) return {AuthedReply::State::stopped, {}};
        check = force_refresh(auth, check.text, stop_when);
    }
}

void tell_token_refused(AuthState& auth, std::string_view access_token) {
    auth.session_ended.tell_if([&auth, access_token] {
        std::lock_guard session_lock(auth.session_mutex);
        return auth.session && auth.session->access_token == access_token;
    });
}

SessionInfo session_info(AuthState& auth, UiLanguage language) {
    const SessionCheck check = ensure_session(auth);
    std::optional<Session> session;
    {
        std::lock_guard session_lock(auth.session_mutex);
        session = auth.session;
    }
    SessionInfo info;
    info.backend_url = backend_base_url();
    if (!session) {
        info.user = nullptr;
        info.message = localized(language, "Đăng nhập tài khoản Sondrel để dùng Trợ lý AI.",
                                 "Sign in to your Sondrel account to use the AI Assistant.",
                                 "เข้าสู่ระบบบัญชี Sondrel เพื่อใช้ผู้ช่วย AI");
        return info;
    }
    info.signed_in = true;
    const nlohmann::json& stored = session->user;
    if (stored.is_object()) {
        info.user = nlohmann::json::object();
        for (const char* key : {"id", "username", "email", "fullname", "role", "language"}) {
            const auto found = stored.find(key);
            info.user[key] = found != stored.end() ? *found : nlohmann::json(nullptr);
        }
        if (const auto flag = stored.find("mustChangePassword"); flag != stored.end() && flag->is_boolean()) {
            info.must_change_password = flag->get<bool>();
        }
    } else {
        info.user = nullptr;
    }
    if (check.state == SessionCheck::State::failure) {
        info.message = localized(language, "Không kết nối được máy chủ Sondrel. Kiểm tra mạng rồi thử lại.",
                                 "Cannot reach the Sondrel server. Check the network and try again.",
                                 "เชื่อมต่อเซิร์ฟเวอร์ Sondrel ไม่ได้ ตรวจสอบเครือข่ายแล้วลองอีกครั้ง");
    } else if (info.must_change_password) {
        info.message =
            localized(language, "Quản trị viên đã đặt mật khẩu cho tài khoản này. Hãy đổi mật khẩu để tiếp tục.",
                      "An administrator set this account's password. Change it to continue.",
                      "ผู้ดูแลระบบตั้งรหัสผ่านให้บัญชีนี้ กรุณาเปลี่ยนรหัสผ่านเพื่อดำเนินการต่อ");
    }
    return info;
}

SessionInfo store_session(AuthState& auth, const TokenAnswer& answer, const nlohmann::json& body,
                          UiLanguage language) {
    {
        std::lock_guard checked_lock(auth.keychain_checked_mutex);
        auth.keychain_checked = true;
    }
    {
        // An older session's end being told goes to the page before this
        // sign-in's answer can; one not told yet finds this session and is
        // not told.
        const std::unique_lock told = auth.session_ended.hold();
        // The stored token is written under `session`, just before the
        // session it belongs to replaces the old one, as a refresh does: a
        // refresh still under way cannot leave its token stored under this
        // sign-in.
        std::lock_guard session_lock(auth.session_mutex);
        save_refresh_token(auth, answer.refresh_token);
        auth.session = Session{answer.access_token, answer.refresh_token, answer.user, answer.access_expires_at};
        // A refresh of the session this one replaces keeps nothing.
        (void)let_refresh_go(auth, false);
    }
    SessionInfo info = session_info(auth, language);
    info.signed_out_devices = signed_out_devices(body, language);
    return info;
}

nlohmann::ordered_json session_json(const SessionInfo& info) {
    nlohmann::ordered_json answer;
    answer["signedIn"] = info.signed_in;
    answer["backendUrl"] = info.backend_url;
    if (info.user.is_object()) {
        nlohmann::ordered_json user = nlohmann::ordered_json::object();
        // Written in byte order of the keys.
        for (const char* key : {"email", "fullname", "id", "language", "role", "username"}) {
            const auto found = info.user.find(key);
            user[key] = found != info.user.end() ? nlohmann::ordered_json(*found) : nlohmann::ordered_json(nullptr);
        }
        answer["user"] = std::move(user);
    } else {
        answer["user"] = nullptr;
    }
    answer["mustChangePassword"] = info.must_change_password;
    answer["message"] = info.message ? nlohmann::ordered_json(*info.message) : nlohmann::ordered_json(nullptr);
    answer["signedOutDevices"] = info.signed_out_devices;
    return answer;
}

std::optional<std::string> clean_device_text(std::string_view text) {
    std::string kept;
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t c = next_char(text, pos);
        if (c <= 0x1f || (c >= 0x7f && c <= 0x9f)) continue;
        append_utf8(kept, c);
    }
    const std::string_view cut = trim_white_space_end(cut_chars(trim_white_space(kept), 100));
    if (cut.empty()) return std::nullopt;
    return std::string(cut);
}

void save_refresh_token(AuthState& auth, std::string_view token) {
    if (Status saved = auth.keychain->write(token); !saved) {
        std::cerr << "sondrel: could not save the sign-in to the keychain: " << saved.error() << std::endl;
    }
}

void delete_refresh_token(AuthState& auth) { (void)auth.keychain->remove(); }

}  // namespace sondrel
