/*
 * Decides whether a window may call one of the layer's own commands. builtin_allowed keeps the
 * capabilities whose window patterns match the label, using the star-only glob matcher, and then
 * looks the command up in their allowed lists.
 */
#include "webview/access_control.hpp"

#include <algorithm>

namespace sondrel::webview {

bool is_builtin_command(std::string_view command) {
    return command.starts_with("core:") || command.starts_with("plugin:");
}

bool window_pattern_matches(std::string_view pattern, std::string_view label) {
    // Iterative glob over '*' with backtracking to the last star.
    std::size_t p = 0;
    std::size_t l = 0;
    std::size_t star = std::string_view::npos;
    std::size_t star_label = 0;
    // Example: "main-*" against "main-2". The literal "main-" matches first, then the star is
    // recorded at pattern position 5. The label's "2" finds no pattern character, so the star
    // takes it and the label is used up. An empty pattern matches only an empty label.
    while (l < label.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            star_label = l;
        } else if (p < pattern.size() && pattern[p] == label[l]) {
            ++p;
            ++l;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            l = ++star_label;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool builtin_allowed(const std::vector<Capability>& capabilities, std::string_view command,
                     std::string_view window_label) {
    for (const auto& capability : capabilities) {
        // A command is granted by any single applying capability; nothing here can deny it.
        const bool applies = std::any_of(
            capability.windows.begin(), capability.windows.end(),
            [&](const std::string& pattern) { return window_pattern_matches(pattern, window_label); });
        if (!applies) continue;
        // The comparison is exact, with no pattern and no prefix, so the granted name must be
        // spelled the way the page calls it.
        if (std::find(capability.allowed_commands.begin(), capability.allowed_commands.end(),
                      command) != capability.allowed_commands.end()) {
            return true;
        }
    }
    return false;
}

}  // namespace sondrel::webview
