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
};

// Nothing for a message that is not a well-formed call (it cannot be
// answered without its id, so it is dropped).
std::optional<PageCall> parse_page_call(std::string_view text);

}  // namespace sondrel::webview
