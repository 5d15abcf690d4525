#include "assistant/gateway/gateway_request.hpp"

#include <optional>
#include <utility>

#include "http/http_request.hpp"
#include "sondrel_auth/localized_text.hpp"
#include "sondrel_auth/service_texts.hpp"
#include "sondrel_auth/session.hpp"

namespace sondrel {

namespace {

GatewayResult failed(std::string text) {
    GatewayResult result;
    result.failure = GatewayFailure{std::move(text), std::nullopt};
    return result;
}

// A request given up before its answer came: nothing of it to keep.
GatewayResult cancelled_before_answer() {
    GatewayResult result;
    result.cancelled = true;
    return result;
}

// The token, or the result that ends the request: a failure that ends the
// turn, or the cancel that stopped the session check.
std::optional<GatewayResult> token_or_end(const SessionCheck& check, UiLanguage language, std::string& token) {
    switch (check.state) {
        case SessionCheck::State::token:
            token = check.text;
            return std::nullopt;
        case SessionCheck::State::signed_out:
            return failed(sign_in_text(language));
        case SessionCheck::State::stopped:
            return cancelled_before_answer();
        case SessionCheck::State::failure:
            break;
    }
    return failed(unreachable_text(language));
}

std::string transport_failure_text(const http::Failure& failure, UiLanguage language) {
    if (failure.kind == http::FailureKind::timeout || failure.kind == http::FailureKind::connection) {
        return unreachable_text(language);
    }
    return localized(language, "Lỗi gọi máy chủ Sondrel:", "Sondrel server request failed:",
                     "เรียกเซิร์ฟเวอร์ Sondrel ไม่สำเร็จ:") +
           " " + failure.text;
}

}  // namespace

std::string sign_in_text(UiLanguage language) {
    return localized(language, "Đăng nhập tài khoản Sondrel để dùng Trợ lý AI.",
                     "Sign in to your Sondrel account to use the AI Assistant.",
                     "เข้าสู่ระบบบัญชี Sondrel เพื่อใช้ผู้ช่วย AI");
}

GatewayResult exchange_with_gateway(AuthState& auth, const GatewayTarget& target, const nlohmann::json& body,
                                    StreamTurn turn) {
    // The turn's cancel is the session's stop check too: a cancelled turn
    // waits for no other caller's refresh and starts none of its own.
    const http::StopCheck cancelled = [&turn] { return turn.cancel.cancelled(); };
    std::string token;
    if (std::optional<GatewayResult> end = token_or_end(ensure_session(auth, cancelled), turn.language, token)) {
        return std::move(*end);
    }
    bool retried = false;
    while (true) {
        GatewayStreamReader reader(turn, target.max_event_bytes);
        bool refused = false;
        bool refused_again = false;  // a fresh token refused too: read as an error answer
        const http::Outcome outcome =
            http::new_http_request(target.client, "POST", target.url)
                .bearer_auth(token)
                .accept("text/event-stream")
                .header("x-conversation-id", target.conversation_id)
                .header("x-turn-id", target.turn_id)
                .json_body(body)
                .on_head([&](const http::ResponseHead& head) {
                    if (head.status == 401 && !retried) {
                        refused = true;  // dropped unread; sent again below
                        return false;
                    }
                    refused_again = head.status == 401;
                    return reader.on_head(head);
                })
                .on_body([&](std::string_view piece) { return reader.on_piece(piece); })
                // The reader sees the flag only when something arrives; a
                // gateway that sends nothing is given up on here.
                .stop_when(cancelled)
                .send();
        if (!outcome.ok()) {
            if (turn.cancel.cancelled()) return cancelled_before_answer();
            return failed(transport_failure_text(outcome.failure(), turn.language));
        }
        if (!refused) {
            GatewayResult result = reader.finish(outcome.response().body_failure);
            // A 401 that a refresh could not mend: the service has ended
            // the session, and the page hears of it before this turn ends.
            if (refused_again) tell_token_refused(auth, token);
            return result;
        }
        // A turn cancelled by now starts no refresh and posts nothing more.
        if (turn.cancel.cancelled()) return cancelled_before_answer();
        retried = true;
        if (std::optional<GatewayResult> end = token_or_end(force_refresh(auth, token, cancelled), turn.language, token)) {
            return std::move(*end);
        }
        // A cancel during the refresh (which ran to its end, to keep the
        // token it brought): the question is not posted a second time.
        if (turn.cancel.cancelled()) return cancelled_before_answer();
    }
}

}  // namespace sondrel
