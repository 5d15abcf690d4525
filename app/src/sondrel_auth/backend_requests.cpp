/*
 * Builds and sends the backend's JSON requests. api_request picks POST or GET and the configured
 * base address. The short send_json supplies the shared client from auth_client, and the long
 * send_json builds the request on the given client and folds its outcome into an ApiOutcome. The
 * client is a function-local static: it is made once, and later calls reuse it.
 */
#include "sondrel_auth/backend_requests.hpp"

#include <string>
#include <utility>

#include "http/http_request.hpp"
#include "json/json_parser.hpp"
#include "json/to_nlohmann.hpp"
#include "sondrel_auth/backend_base_url.hpp"
#include "webview/fatal_exit.hpp"

namespace sondrel {

const std::shared_ptr<http::Client>& auth_client() {
    static const std::shared_ptr<http::Client> client = [] {
        http::ClientOptions options;
        options.connect_timeout = std::chrono::seconds(15);
        options.request_timeout = std::chrono::seconds(30);
        // The options are moved into the client, so the timeouts set above are the defaults of
        // every request made on it.
        Result<std::shared_ptr<http::Client>> made = http::Client::create(std::move(options));
        if (!made) webview::fatal_exit("Sondrel auth HTTP client: " + made.error());
        return std::move(*made);
    }();
    return client;
}

nlohmann::json read_json_body(std::string_view text) {
    Result<json::Value> value = json::parse_json(text);
    // A parse failure is not reported: the caller gets JSON null, just as for a body the reader
    // cannot accept.
    if (!value) return nullptr;
    return nlohmann::json(json::to_ordered_json(*value));
}

ApiOutcome send_json(const std::shared_ptr<http::Client>& client, std::string_view method, std::string_view base_url,
                     std::string_view path, const std::optional<nlohmann::json>& body,
                     std::optional<std::string_view> bearer_token, std::optional<std::chrono::milliseconds> time_limit,
                     const http::StopCheck& stop_when) {
    // Nothing is put between the base and the path, so the path brings its own leading "/" when
    // one is needed.
    std::string url(base_url);
    url += path;
    http::RequestBuilder request = http::new_http_request(client, method, url);
    request.accept("application/json").max_body_bytes(kMaxJsonAnswerBytes);
    // A given limit replaces the client's 30 s request timeout for this request only.
    if (time_limit) request.timeout(*time_limit);
    if (bearer_token) request.bearer_auth(*bearer_token);
    if (body) request.json_body(*body);
    if (stop_when) request.stop_when(stop_when);
    http::Outcome outcome = request.send();
    // Only failures before the answer's headers land here; any status, even 500, is a JsonReply.
    if (!outcome.ok()) return TransportFailure{outcome.failure().text};
    const http::Response& response = outcome.response();
    // A body that broke off counts as empty: its status is still real.
    if (response.body_failure) return JsonReply{response.status(), nullptr, true};
    return JsonReply{response.status(), read_json_body(response.body)};
}

ApiOutcome send_json(std::string_view method, std::string_view base_url, std::string_view path,
                     const std::optional<nlohmann::json>& body, std::optional<std::string_view> bearer_token,
                     std::optional<std::chrono::milliseconds> time_limit, const http::StopCheck& stop_when) {
    return send_json(auth_client(), method, base_url, path, body, bearer_token, time_limit, stop_when);
}

ApiOutcome api_request(std::string_view path, const std::optional<nlohmann::json>& body,
                       std::optional<std::string_view> bearer_token) {
    // The presence of a body alone chooses the method, so a request that must POST with no body
    // cannot be made here.
    return send_json(body ? "POST" : "GET", backend_base_url(), path, body, bearer_token);
}

}  // namespace sondrel
