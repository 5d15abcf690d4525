// The message the page's bridge posts for one call:
// {"id": <call id>, "cmd": "<command>", "args": <JSON value>}.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace sondrel::webview {

struct PageCall {
    std::uint64_t id = 0;
    std::string command;
    nlohmann::json payload;
    // The arguments exactly as the message wrote them ("{}" when absent):
    // the parsed payload keeps only the last of two equal keys, and a
    // reader that refuses duplicates needs to see them. Empty: only the
    // parsed payload is known.
    std::string args_text;
};

// Nothing for a message that is not a well-formed call (it cannot be
// answered without its id, so it is dropped).
std::optional<PageCall> parse_page_call(std::string_view text);

}  // namespace sondrel::webview
