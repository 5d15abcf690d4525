/*
 * Reads backend JSON bodies into a TokenAnswer or an ErrorAnswer, with no exception on a wrongly
 * shaped body. A missing or mistyped member becomes nullopt, an empty string or a fallback value.
 * unix_seconds floors a UtcTime to whole seconds, so an expiry compares directly with Unix second
 * counts.
 */
#include "sondrel_auth/backend_answers.hpp"

#include <chrono>

#include "time/store_time.hpp"

namespace sondrel {

namespace {

std::string string_member(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) return {};
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

std::int64_t unix_seconds(UtcTime time) {
    // floor, not truncation, so a time before the epoch rounds down: -0.5 s gives -1.
    return std::chrono::floor<std::chrono::seconds>(time).time_since_epoch().count();
}

}  // namespace

std::optional<TokenAnswer> parse_token_answer(const nlohmann::json& body, const UtcClock& now) {
    if (!body.is_object()) return std::nullopt;
    const auto result = body.find("result");
    if (result == body.end() || !result->is_object()) return std::nullopt;
    const auto access = result->find("accessToken");
    const auto refresh = result->find("refreshToken");
    if (access == result->end() || !access->is_string() || refresh == result->end() || !refresh->is_string()) {
        return std::nullopt;
    }
    TokenAnswer answer;
    answer.access_token = access->get<std::string>();
    answer.refresh_token = refresh->get<std::string>();
    std::optional<std::int64_t> expires_at;
    if (const auto expiry = result->find("accessTokenExpiresAt"); expiry != result->end() && expiry->is_string()) {
        if (Result<UtcTime> time = parse_time_text(expiry->get<std::string>()); time) expires_at = unix_seconds(*time);
    }
    // With now() at 1000 s after the epoch and no usable expiry, the access token counts as
    // expiring at 1600.
    answer.access_expires_at = expires_at ? *expires_at : unix_seconds(now()) + 600;
    if (const auto user = result->find("user"); user != result->end()) answer.user = *user;
    return answer;
}

ErrorAnswer parse_error_answer(std::uint16_t status, const nlohmann::json& body) {
    const std::string code = string_member(body, "errorCode");
    std::string message = string_member(body, "message");
    // Any 4xx becomes a Rejection with the raw code and message; a 401 with an empty body gives
    // two empty strings.
    if (status >= 400 && status <= 499) return Rejection{code, std::move(message)};
    // Every other status, 5xx included, becomes a ServerFailure; a 503 with no message reads "HTTP
    // 503".
    if (message.empty()) return ServerFailure{"HTTP " + std::to_string(status)};
    return ServerFailure{std::move(message)};
}

}  // namespace sondrel
