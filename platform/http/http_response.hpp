// What one request gives back: the final answer (status, headers and the
// body, or how reading the body failed) or a transport failure.
//
// The line between the two is the final answer's headers. Anything that
// goes wrong before them (no connection, name resolution, TLS, a time limit,
// an invalid URL or header) is a transport failure: the request may not have
// reached the server. Anything after them is a failed body read: the server
// answered, the status is real, and only the body is missing or cut.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace sondrel::http {

enum class FailureKind {
    timeout,     // the connect or whole-request limit, or a stalled transfer
    connection,  // refused, unresolvable, TLS, cut, nothing received
    too_large,   // the body passed the request's cap (body reads only)
    stopped,     // a callback of the caller's asked to stop
    other,       // invalid URL, method or header; anything else
};

struct Failure {
    FailureKind kind = FailureKind::other;
    // libcurl's text, or this layer's for checks it makes itself. Never
    // holds a header value, so no token can reach a message through it.
    std::string text;
};

struct Header {
    std::string name;   // as the server wrote it
    std::string value;  // white space around it removed
};

struct ResponseHead {
    std::uint16_t status = 0;
    std::vector<Header> headers;
    // The address that gave this answer (the last hop when redirects were
    // followed).
    std::string url;

    // The first header of that name, compared without regard to ASCII case.
    const std::string* find_header(std::string_view name) const;

    // The whole number of the Content-Length header; none when it is
    // absent or not a valid number.
    std::optional<std::uint64_t> content_length() const;
};

struct Response {
    ResponseHead head;
    // The whole body, unless the request handed it to a body callback.
    std::string body;
    // Set when the body could not be read to its end; `body` then holds
    // what arrived before the failure.
    std::optional<Failure> body_failure;

    std::uint16_t status() const { return head.status; }
};

// The result of sending: a Response, or the transport failure.
class Outcome {
public:
    Outcome(Response response) : value_(std::move(response)) {}
    Outcome(Failure failure) : value_(std::move(failure)) {}

    bool ok() const { return value_.index() == 0; }
    Response& response() { return std::get<0>(value_); }
    const Response& response() const { return std::get<0>(value_); }
    const Failure& failure() const { return std::get<1>(value_); }

private:
    std::variant<Response, Failure> value_;
};

}  // namespace sondrel::http
