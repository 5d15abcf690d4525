// JSON requests to the maker's backend. Every request of the account, zone
// and API commands and the assistant's data requests go out through one
// client, auth_client, and come back as a status with the body read as
// JSON; a body that is empty, cut off, too large or not JSON is JSON null,
// never an error. Only a failure before the answer's headers (no
// connection, a time limit, an invalid address, the caller's stop check) is
// a transport failure.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "http/http_client.hpp"
#include "http/http_request.hpp"

namespace sondrel {

// The answer of one request. The body keeps the keys of each object in
// byte order (the program's JSON values all do).
struct JsonReply {
    std::uint16_t status = 0;
    nlohmann::json body;  // null: empty, unreadable or not JSON
    // The body broke off before its end (the connection dropped, or it was
    // larger than the bound): `body` is then null. Most callers only need
    // the status; the sign-up commands treat such an answer as unreadable.
    bool body_cut = false;
};

struct TransportFailure {
    std::string text;
};

using ApiOutcome = std::variant<JsonReply, TransportFailure>;

// A body is read up to this size; a longer one counts as unreadable.
inline constexpr std::size_t kMaxJsonAnswerBytes = 32u << 20;

// The client of every backend request but the AI gateway's: 15 s to
// connect, 30 s for a whole request. Made on first use (concurrent first
// callers wait for the one construction); if it cannot be made the process
// ends with "Sondrel auth HTTP client".
const std::shared_ptr<http::Client>& auth_client();

// Sends `method` to base_url immediately followed by path, with
// "Accept: application/json", the bearer token when given, the body as
// compact JSON when given, and `time_limit` in place of the client's 30 s.
// A caller that may have to give up on a server that sends nothing passes
// `stop_when` (asked about once a second): when it holds, the request ends
// within about a second, as a transport failure before the answer's headers
// and as a cut body after them.
ApiOutcome send_json(std::string_view method, std::string_view base_url, std::string_view path,
                     const std::optional<nlohmann::json>& body, std::optional<std::string_view> bearer_token,
                     std::optional<std::chrono::milliseconds> time_limit = std::nullopt,
                     const http::StopCheck& stop_when = {});

// The same on a given client (tests and benchmarks point one at a fake).
ApiOutcome send_json(const std::shared_ptr<http::Client>& client, std::string_view method, std::string_view base_url,
                     std::string_view path, const std::optional<nlohmann::json>& body,
                     std::optional<std::string_view> bearer_token,
                     std::optional<std::chrono::milliseconds> time_limit = std::nullopt,
                     const http::StopCheck& stop_when = {});

// POST with a body, GET without, to backend_base_url() and path.
ApiOutcome api_request(std::string_view path, const std::optional<nlohmann::json>& body,
                       std::optional<std::string_view> bearer_token);

// Reads an answer body as the strict JSON reader does: anything it refuses
// (including nesting past its bound) is null.
nlohmann::json read_json_body(std::string_view text);

}  // namespace sondrel
