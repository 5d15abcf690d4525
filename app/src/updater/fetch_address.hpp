// The addresses the updater may fetch. Releases are executable code, so
// every address it requests (the endpoint, the download and each redirect
// hop) must be https, or plain http only to this machine (a loopback host,
// where a test service or a local mirror runs). Anything else is refused
// before a connection is made.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace sondrel::updater {

struct WebAddress {
    std::string scheme;  // lower case
    std::string host;    // without the brackets of an IPv6 literal
    std::optional<std::uint16_t> port;
};

// Reads an absolute http or https address; the error says what is wrong.
Result<WebAddress> parse_web_address(std::string_view text);

// 127.0.0.0/8, ::1 and "localhost".
bool is_loopback_host(std::string_view host);

// Ok when the address may be fetched; else the text of the refusal, which
// names the address.
Status check_fetch_address(std::string_view text);

}  // namespace sondrel::updater
