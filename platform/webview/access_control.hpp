// Which of the layer's own commands ("core:…") a window may call. The
// application grants them through capabilities: a capability applies to the
// windows whose label matches one of its patterns and allows a list of
// operations, named as the page calls them ("core:window|toggle_maximize").
// The application's own commands are outside this check.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sondrel::webview {

struct Capability {
    std::string identifier;
    // Window labels; "*" matches any run of characters.
    std::vector<std::string> windows;
    std::vector<std::string> allowed_commands;
};

// True for the names of the layer's own command namespace.
bool is_builtin_command(std::string_view command);

bool window_pattern_matches(std::string_view pattern, std::string_view label);

// True when a capability that applies to the window allows the command.
bool builtin_allowed(const std::vector<Capability>& capabilities, std::string_view command,
                     std::string_view window_label);

}  // namespace sondrel::webview
