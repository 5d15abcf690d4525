// Building and sending one request on a shared client.
//
// new_http_request parses the address at once, but a bad address, method
// or header does not fail there: the builder keeps the first such error and
// sending returns it as a transport failure, so callers build a request in
// one expression and look at one result.
//
// What every request gets, whatever the caller sets:
//   - no "Expect: 100-continue" (a body goes with the headers), no
//     User-Agent unless the client has one, no Accept unless one is set,
//     no Content-Type without a body;
//   - a header name must be an HTTP token and a value must hold no control
//     byte but tab, checked before anything is sent;
//   - no signals (libcurl's CURLOPT_NOSIGNAL), so a time limit on one
//     thread never touches another;
//   - a request given up (a stop check, a time limit) while its host name
//     is still looked up ends then, without waiting for the name servers:
//     the lookup finishes on its own thread (what that costs is told where
//     it is set);
//   - the bearer token is sent only to the first request's origin, and is
//     never written to an error or log text.
//
// Sending blocks the calling thread until the body has been read (or the
// request failed). With on_body the body is handed over piece by piece as
// it arrives instead of being collected; on_head sees the final answer's
// status and headers before the first piece. Either callback stops the
// transfer by returning false. Those two run only when something arrives;
// a caller that must be able to give up on a server that sends nothing
// (connecting, before the head, in a silent body) asks with stop_when,
// which the transfer calls about once a second whatever arrives.
//
// Usage (the session's JSON requests, the updater's download, the
// assistant's event stream all look like this):
//
//     Outcome outcome = new_http_request(client, "POST", url)
//                           .bearer_auth(token)
//                           .accept("application/json")
//                           .json_body(body)
//                           .max_body_bytes(32 << 20)
//                           .send();
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "http/http_client.hpp"
#include "http/http_response.hpp"
#include "http/redirect_policy.hpp"
#include "http/url_parts.hpp"

namespace sondrel::http {

// Returns false to stop the transfer.
using HeadCallback = std::function<bool(const ResponseHead& head)>;
using BodyCallback = std::function<bool(std::string_view piece)>;
// Returns true to stop the transfer.
using StopCheck = std::function<bool()>;

// Whether a stop check is given and holds now.
inline bool asked_to_stop(const StopCheck& check) { return check && check(); }

class RequestBuilder {
public:
    RequestBuilder(std::shared_ptr<const Client> client, std::string_view method, std::string_view url);
    // An address the caller has parsed and checked already: the transfer is
    // made from that parse (only http and https are sent).
    RequestBuilder(std::shared_ptr<const Client> client, std::string_view method, UrlParts url);

    // "Authorization: Bearer {token}".
    RequestBuilder& bearer_auth(std::string_view token);
    RequestBuilder& accept(std::string_view value);
    RequestBuilder& header(std::string_view name, std::string_view value);
    // The value as compact JSON with "Content-Type: application/json".
    RequestBuilder& json_body(const nlohmann::json& value);
    RequestBuilder& body(std::string bytes, std::string_view content_type);
    // Replaces the client's whole-request limit for this request.
    RequestBuilder& timeout(std::chrono::milliseconds limit);
    // Replaces the client's redirect policy for this request.
    RequestBuilder& redirects(RedirectPolicy policy);
    // A body longer than this is a failed read of kind too_large; an
    // announced Content-Length above it fails before any byte is read.
    RequestBuilder& max_body_bytes(std::size_t cap);
    // Fails the transfer (kind timeout) when no byte arrives for this long.
    RequestBuilder& stall_timeout(std::chrono::seconds limit);
    RequestBuilder& on_head(HeadCallback callback);
    RequestBuilder& on_body(BodyCallback callback);
    // Called from the sending thread about once a second (more often while
    // data flow) from the start of the transfer to its end; true stops it
    // with a failure of kind stopped: a transport failure before the head,
    // a failed body read after it.
    RequestBuilder& stop_when(StopCheck check);

    // Sends the request (again, when called twice).
    Outcome send() const;

private:
    void fail(std::string text);

    std::shared_ptr<const Client> client_;
    std::string method_;
    UrlParts url_;
    std::optional<std::string> error_;  // the first fault met while building
    std::vector<Header> headers_;
    std::optional<std::string> bearer_token_;
    bool has_accept_ = false;
    std::optional<std::string> body_;
    std::string content_type_;
    std::optional<std::chrono::milliseconds> timeout_;
    std::optional<RedirectPolicy> redirects_;
    std::optional<std::size_t> max_body_bytes_;
    std::optional<std::chrono::seconds> stall_timeout_;
    HeadCallback on_head_;
    BodyCallback on_body_;
    StopCheck stop_when_;
};

RequestBuilder new_http_request(std::shared_ptr<const Client> client, std::string_view method,
                                std::string_view url);
RequestBuilder new_http_request(std::shared_ptr<const Client> client, std::string_view method, UrlParts url);

}  // namespace sondrel::http
