// The two answer shapes several backend endpoints share: the token answer
// of sign-in, refresh and registration check, and the error answer of any
// endpoint ({"errorCode": ..., "message": ...}).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "time/utc_time.hpp"

namespace sondrel {

struct TokenAnswer {
    std::string access_token;
    std::string refresh_token;
    std::int64_t access_expires_at = 0;  // Unix seconds
    nlohmann::json user;                 // null when the answer has none
};

// Reads {"result": {"accessToken", "refreshToken", "accessTokenExpiresAt",
// "user"}}: both tokens must be strings. An expiry that is missing, not a
// string or not RFC 3339 is taken as ten minutes from `now`.
std::optional<TokenAnswer> parse_token_answer(const nlohmann::json& body, const UtcClock& now);

// A 4xx answer: the request was refused.
struct Rejection {
    std::string error_code;  // empty when absent or not a string
    std::string message;     // empty when absent or not a string
};

// Any other status.
struct ServerFailure {
    std::string message;  // the body's non-empty "message", else "HTTP {status}"
};

using ErrorAnswer = std::variant<Rejection, ServerFailure>;

ErrorAnswer parse_error_answer(std::uint16_t status, const nlohmann::json& body);

}  // namespace sondrel
