// Addresses as libcurl's URL parser reads them. Requests are parsed once,
// when they are built, and redirect targets are resolved against the
// address that sent them, so the address a hop check sees is the one that
// will be fetched. The parsed handle itself travels with the parts and the
// transfer is made from it: no second reading of the text can land on
// another host than the one a caller checked.
#pragma once

#include <curl/curl.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace sondrel::http {

// An absolute address: scheme and host in lower case, the port filled in
// from the scheme when the address names none (0 for a scheme libcurl does
// not know).
struct UrlParts {
    std::string text;  // the whole address as it will be sent
    std::string scheme;
    std::string host;  // an IPv6 host is written with its brackets
    std::uint16_t port = 0;
    // True when the address names a port other than its scheme's default
    // (":443" on https is no port).
    bool names_port = false;
    // A user name or a password, even an empty one written with "@".
    bool has_user_info = false;
    std::string path;  // as written, escapes kept
    // libcurl's parsed form; shared, never changed after parsing.
    std::shared_ptr<CURLU> handle;

    // Scheme, host and port: where a bearer token may go.
    bool same_origin(const UrlParts& other) const {
        return scheme == other.scheme && host == other.host && port == other.port;
    }
};

// Reads an absolute address. Bytes outside ASCII in the path and query are
// percent-encoded first; only http and https are accepted. The error is
// "invalid URL: " and libcurl's reason.
Result<UrlParts> parse_url(std::string_view text);

// The same for an address of any scheme with an authority ("scheme://"),
// for callers that judge the scheme themselves.
Result<UrlParts> parse_absolute_url(std::string_view text);

// Refuses an address this layer does not send: "invalid URL: the scheme
// ... is not http or https".
Status check_web_scheme(const UrlParts& parts);

// Resolves a Location value (absolute or relative) against `base`.
Result<UrlParts> resolve_url(const UrlParts& base, std::string_view location);

}  // namespace sondrel::http
