// Which requests the page may send to the backend with the user's token.
// The page is trusted to use the service's data API, not to act for the
// user where the token matters most: it may never reach the sign-in
// endpoints (where a token could be swapped or revoked) or any path with an
// "admin" segment, and only under the API prefixes the page uses. Every
// way a server could read a path differently from this check is refused
// outright: dot segments, encoded dots and slashes, a percent-escape of a
// plain letter or digit (servers decode "%61dmin" to "admin"), backslashes,
// fragments, white space and control characters.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sondrel {

inline constexpr std::size_t kMaxApiPathBytes = 2048;

// "GET", "POST", "PUT", "PATCH" or "DELETE" for the method as the page
// wrote it (white space around it and ASCII case ignored), else nothing.
std::optional<std::string> api_method(std::string_view method);

// True when the path (already trimmed of white space at both ends) may be
// sent as it is.
bool is_allowed_api_path(std::string_view path);

}  // namespace sondrel
