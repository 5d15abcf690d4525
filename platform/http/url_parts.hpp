// Addresses as libcurl's URL parser reads them. Requests are parsed once,
// when they are built, and redirect targets are resolved against the
// address that sent them, so the address a hop check sees is the one that
// will be fetched.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace sondrel::http {

// An absolute http or https address: scheme and host in lower case, the
// port filled in from the scheme when the address names none.
struct UrlParts {
    std::string text;  // the whole address as it will be sent
    std::string scheme;
    std::string host;  // an IPv6 host is written with its brackets
    std::uint16_t port = 0;

    // Scheme, host and port: where a bearer token may go.
    bool same_origin(const UrlParts& other) const {
        return scheme == other.scheme && host == other.host && port == other.port;
    }
};

// Reads an absolute address. Bytes outside ASCII in the path and query are
// percent-encoded first; only http and https are accepted. The error is
// "invalid URL: " and libcurl's reason.
Result<UrlParts> parse_url(std::string_view text);

// Resolves a Location value (absolute or relative) against `base`.
Result<UrlParts> resolve_url(const UrlParts& base, std::string_view location);

}  // namespace sondrel::http
