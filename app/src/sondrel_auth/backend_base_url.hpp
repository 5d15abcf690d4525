// Where the maker's backend is: the built-in address, or the one named by
// SONDREL_BACKEND_URL when that is a safe place to send the user's
// password and tokens (https anywhere, plain http only on this machine).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sondrel {

// Reads SONDREL_BACKEND_URL on every call, so a change takes effect with
// the next request.
std::string backend_base_url();

// The rule itself, for a value of the variable (absent: unset or not
// UTF-8). Surrounding white space and trailing "/" are removed; a value
// with user information, a query or a fragment, an unknown or upper-case
// scheme, or http to a host other than 127.0.0.1, localhost or [::1] gives
// the built-in address.
std::string backend_base_url_from(std::optional<std::string_view> value);

}  // namespace sondrel
