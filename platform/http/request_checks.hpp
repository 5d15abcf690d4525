// Checks a request passes before anything is sent, so that text from
// outside (a token, a header value, an address) cannot change the request
// it is put into: a CR or LF in a header value would start a header of its
// own, a space in a method would rewrite the request line.
#pragma once

#include <string>
#include <string_view>

namespace sondrel::http {

// An HTTP token (RFC 9110): what a method and a header name may be.
bool is_http_token(std::string_view text);

// A header value may hold any byte but the control bytes; tab is allowed.
bool is_header_value(std::string_view text);

// Percent-encodes the bytes outside ASCII in the path, query and fragment
// of an address, leaving the scheme and host (which libcurl reads as an
// international name) as they are. Everything else is left to the parser.
std::string encode_non_ascii(std::string_view url);

}  // namespace sondrel::http
