/*
 * Signs an administrator in. The trimmed user name and the password are posted as JSON to origin
 * plus the sign-in path, through the given client. The body is read leniently as UTF-8 and parsed.
 * The result is either that parsed body or an error text, taken from the server's "message" when
 * it has a non-empty one.
 */
#include "core_api/desktop_login.hpp"

#include <cstdint>
#include <limits>

#include "core_api/desktop_api.hpp"
#include "core_api/maker_service.hpp"
#include "http/http_request.hpp"
#include "json/json_parser.hpp"
#include "json/to_nlohmann.hpp"
#include "text/unicode_text.hpp"

namespace sondrel {

namespace {

constexpr const char* kMissing = "Thiếu username hoặc mật khẩu";
constexpr const char* kLoginUnreachable = "Không kết nối được máy chủ đăng nhập";
constexpr const char* kLoginUnreadable = "Máy chủ đăng nhập trả dữ liệu không đọc được";
constexpr const char* kFailed = "Yêu cầu thất bại";

// An "errorCode" written as a whole number in the signed 64-bit range,
// other than 1000.
bool carries_error(const nlohmann::ordered_json& body) {
    if (!body.is_object()) return false;
    const auto code = body.find("errorCode");
    if (code == body.end() || !code->is_number_integer()) return false;
    // An unsigned value above the signed 64-bit maximum counts as no error, as does 1000. For
    // example, 401 is an error, while 1000 and the float 1e3 are not.
    if (code->is_number_unsigned()) {
        const auto value = code->get<std::uint64_t>();
        return value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) && value != 1000;
    }
    return code->get<std::int64_t>() != 1000;
}

}  // namespace

// Built from maker_user_agent, so the device info and the request header name the same version.
std::string desktop_device_info() { return "desktop:linux:" + maker_user_agent(); }

Result<nlohmann::ordered_json> desktop_login(const std::shared_ptr<http::Client>& client, std::string_view origin,
                                             std::string_view user, std::string_view password) {
    const std::string_view trimmed_user = trim_white_space(user);
    // Only the user name is trimmed; a password of spaces is sent as it is.
    if (trimmed_user.empty() || password.empty()) return Error{kMissing};

    // Keys in byte order, as every body this program builds.
    const nlohmann::json body = {{"deviceInfo", desktop_device_info()},
                                 {"platform", "desktop"},
                                 {"pwd", std::string(password)},
                                 {"usr", std::string(trimmed_user)}};
    const http::Outcome outcome = http::new_http_request(client, "POST", std::string(origin) + "/api/v2/auth/admin/login")
                                      .accept("application/json")
                                      .json_body(body)
                                      .max_body_bytes(kMaxDesktopApiAnswerBytes)
                                      .send();
    if (!outcome.ok()) return Error{kLoginUnreachable};
    const http::Response& response = outcome.response();
    // Any body failure, including a body past 12 MiB, maps to this one text, unlike the proxy's
    // two.
    if (response.body_failure) return Error{kLoginUnreadable};

    nlohmann::ordered_json parsed;
    // A body that is not JSON leaves parsed null. With a 2xx status that null is the success
    // answer, because carries_error only looks at objects.
    if (Result<json::Value> value = json::parse_json(utf8_lossy(response.body))) parsed = json::to_ordered_json(*value);

    const bool success = response.status() >= 200 && response.status() <= 299 && !carries_error(parsed);
    if (success) return parsed;
    // The server's non-empty message string becomes the error; otherwise the generic kFailed is
    // used.
    if (parsed.is_object()) {
        const auto message = parsed.find("message");
        if (message != parsed.end() && message->is_string() && !message->get<std::string>().empty()) {
            return Error{message->get<std::string>()};
        }
    }
    return Error{kFailed};
}

}  // namespace sondrel
