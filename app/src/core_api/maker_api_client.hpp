// The one HTTP client of the maker API proxy and the administrator sign-in.
//
// It sends the build's browser-like user agent with every request and gives
// a whole request 25 s. Redirects are followed only within the origin of the
// first request (same scheme, host and port), at most 10 of them, each hop
// checked before it is sent: the page's bearer token, or a password that a
// 307 or 308 would send again, must never reach another host. A redirect
// elsewhere is not followed; its 3xx is the answer.
#pragma once

#include <memory>

#include "http/http_client.hpp"

namespace sondrel {

// The settings of the client; tests add a CA file and connect-to entries.
http::ClientOptions maker_client_options();

// Made on first use (concurrent first callers wait for the one
// construction); if it cannot be made the process ends with
// "Halvoria HTTP client".
const std::shared_ptr<http::Client>& maker_api_client();

}  // namespace sondrel
