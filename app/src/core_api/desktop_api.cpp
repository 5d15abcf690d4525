/*
 * Proxies one request of the page. judge_desktop_api_address turns the address into the parse the
 * request is built from, and api_method admits the method. Then token, language and body are
 * added, and the request is sent. The answer is an object with status and content type, plus at
 * most one of json, text or base64 filled; all three stay null when a JSON-typed body fails to
 * parse.
 */
#include "core_api/desktop_api.hpp"

#include <sodium.h>

#include <optional>
#include <string_view>

#include "core_api/maker_service.hpp"
#include "http/http_request.hpp"
#include "http/url_parts.hpp"
#include "json/json_parser.hpp"
#include "json/to_nlohmann.hpp"
#include "sondrel_auth/api_path_rules.hpp"
#include "text/percent_escapes.hpp"
#include "text/unicode_text.hpp"

namespace sondrel {

namespace {

constexpr const char* kNotMaker = "API không thuộc Halvoria";
constexpr const char* kInvalidUrl = "URL không hợp lệ";
constexpr const char* kHttpsOnly = "Chỉ gọi HTTPS của Halvoria";
constexpr const char* kSignInElsewhere = "Đăng nhập không đi qua API chung của giao diện";
constexpr const char* kMethodRefused = "Phương thức không được phép";
constexpr const char* kUnreachable = "Không kết nối được máy chủ Halvoria";
constexpr const char* kUnreadable = "Không đọc được phản hồi";
constexpr const char* kTooLarge = "Phản hồi quá lớn";

constexpr std::string_view kSignInPath = "/auth/admin/login";
constexpr std::size_t kMaxAcceptLanguageChars = 64;

// The path as sent and as a decoding server reads it.
bool path_holds(std::string_view path, std::string_view needle) {
    return path.find(needle) != std::string_view::npos || percent_decoded(path).find(needle) != std::string::npos;
}

// Allows only tab and printable ASCII 0x20 to 0x7E. A control byte or non-ASCII byte makes the
// caller fall back to application/octet-stream.
bool is_plain_header_text(std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c != '\t' && (byte < 0x20 || byte > 0x7e)) return false;
    }
    return true;
}

}  // namespace

Result<http::UrlParts> judge_desktop_api_address(std::string_view url) {
    // Any ".." anywhere in the text, checked before parsing, is refused as not the maker's.
    if (url.find("..") != std::string_view::npos) return Error{kNotMaker};
    // A backslash is a path separator to a browser and part of the user
    // information to libcurl: the two would see different hosts.
    if (url.find('\\') != std::string_view::npos) return Error{kInvalidUrl};
    Result<http::UrlParts> parts = http::parse_absolute_url(url);
    if (!parts) return Error{kInvalidUrl};
    // The order decides the answer: an http address on a foreign host gets kHttpsOnly, not
    // kNotMaker.
    if (parts->scheme != "https") return Error{kHttpsOnly};
    if (!is_maker_host(parts->host)) return Error{kNotMaker};
    if (path_holds(parts->path, "..")) return Error{kNotMaker};
    // The sign-in path is refused even on a maker host; the sign-in goes through desktop_login
    // instead.
    if (path_holds(parts->path, kSignInPath)) return Error{kSignInElsewhere};
    return parts;
}

std::string base64_standard(std::string_view bytes) {
    // The length libsodium reports counts a terminating NUL. Three bytes give 5, that is 4
    // characters plus the NUL; an empty input gives 1 and ends as "".
    std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);  // the terminating NUL
    return out;
}

Result<nlohmann::ordered_json> desktop_api(const std::shared_ptr<http::Client>& client, const DesktopApiCall& call) {
    Result<http::UrlParts> parts = judge_desktop_api_address(call.url);
    if (!parts) return std::move(parts).take_error();
    // With no mapped method the call is refused before any network use.
    const std::optional<std::string> method = api_method(call.method);
    if (!method) return Error{kMethodRefused};

    http::RequestBuilder request = http::new_http_request(client, *method, std::move(*parts));
    request.max_body_bytes(kMaxDesktopApiAnswerBytes);
    if (call.token) {
        const std::string_view token = trim_white_space(*call.token);
        // A blank or all-space token sends no Authorization header at all.
        if (!token.empty()) request.bearer_auth(token);
    }
    if (call.accept_language && !trim_white_space(*call.accept_language).empty()) {
        // Sent as given, cut to 64 characters; a blank value sends no header.
        request.header("Accept-Language", cut_chars(*call.accept_language, kMaxAcceptLanguageChars));
    }
    // Re-parsing the dump turns the ordered value into nlohmann::json, whose objects keep keys
    // sorted, so the body goes out in byte order. A null body sends no body.
    if (call.body && !call.body->is_null()) request.json_body(nlohmann::json::parse(call.body->dump()));

    const http::Outcome outcome = request.send();
    if (!outcome.ok()) return Error{kUnreachable};
    const http::Response& response = outcome.response();

    const std::string* header = response.head.find_header("Content-Type");
    const std::string content_type =
        header != nullptr && is_plain_header_text(*header) ? *header : "application/octet-stream";
    // A body past kMaxDesktopApiAnswerBytes yields kTooLarge; any other read failure yields
    // kUnreadable. No partial body is returned.
    if (response.body_failure) {
        return Error{response.body_failure->kind == http::FailureKind::too_large ? kTooLarge : kUnreadable};
    }

    nlohmann::ordered_json json_value;
    nlohmann::ordered_json text_value;
    nlohmann::ordered_json base64_value;
    // Any content type containing "json", such as application/problem+json, selects the JSON
    // branch. Other bodies are text when valid UTF-8, otherwise base64.
    if (content_type.find("json") != std::string::npos) {
        if (Result<json::Value> parsed = json::parse_json(response.body)) json_value = json::to_ordered_json(*parsed);
    } else if (is_valid_utf8(response.body)) {
        text_value = response.body;
    } else {
        base64_value = base64_standard(response.body);
    }
    nlohmann::ordered_json answer = nlohmann::ordered_json::object();
    answer["status"] = response.status();
    answer["contentType"] = content_type;
    answer["json"] = std::move(json_value);
    answer["text"] = std::move(text_value);
    answer["base64"] = std::move(base64_value);
    return answer;
}

}  // namespace sondrel
