// The maker API proxy: one HTTP request of the page to an https address on
// the maker's domain (map tiles, routing, zone summaries), sent with the
// bearer token the page holds, answered as status, content type and body.
//
// The address is judged before anything is sent, in a fixed order whose
// first refusal is the answer, and the transfer is made from the same parse
// that was judged. The answer's body is held in memory, so it is bounded:
// an announced or received length past 12 MiB stops the transfer at once
// rather than after the whole answer has been read. The texts are
// Vietnamese, whatever the page's language.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "http/http_client.hpp"
#include "http/url_parts.hpp"

namespace sondrel {

// The argument "call" of desktop_api.
struct DesktopApiCall {
    std::string url;
    std::string method;
    std::optional<nlohmann::ordered_json> body;  // JSON null counts as absent
    std::optional<std::string> token;
    std::optional<std::string> accept_language;
};

inline constexpr std::size_t kMaxDesktopApiAnswerBytes = 12u << 20;

// The address judged as desktop_api judges it, in its order: the parse the
// request is sent from, or the refusal.
Result<http::UrlParts> judge_desktop_api_address(std::string_view url);

// {status, contentType, json, text, base64}, or the Vietnamese refusal.
Result<nlohmann::ordered_json> desktop_api(const std::shared_ptr<http::Client>& client, const DesktopApiCall& call);

// Standard base64 (A-Z, a-z, 0-9, "+", "/"), padded with "=".
std::string base64_standard(std::string_view bytes);

}  // namespace sondrel
