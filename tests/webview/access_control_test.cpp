// Which built-in commands a window may call.
#include <gtest/gtest.h>

#include "webview/access_control.hpp"

namespace sondrel::webview {
namespace {

// Labels match case by case, and "*" matches any run of characters, including none; so "*" matches
// the empty label and "pay-*" does not match "pay".
TEST(AccessControlTest, WindowPatterns) {
    struct Case {
        const char* pattern;
        const char* label;
        bool matches;
    };
    const Case cases[] = {
        {"main", "main", true},     {"main", "Main", false},   {"main", "main2", false},
        {"main", "", false},        {"*", "anything", true},   {"*", "", true},
        {"pay-*", "pay-1", true},   {"pay-*", "pay", false},   {"*-x", "a-x", true},
        {"a*b*c", "aXbYc", true},   {"a*b*c", "aXbY", false},  {"", "", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(window_pattern_matches(c.pattern, c.label), c.matches)
            << c.pattern << " vs " << c.label;
    }
}

// A built-in is allowed only when one capability lists both the window and that command; an empty
// capability list allows nothing.
TEST(AccessControlTest, OnlyGrantedCommandsForWindowsTheCapabilityNames) {
    const std::vector<Capability> capabilities{
        {"default", {"main"}, {"core:app|name", "core:window|toggle_maximize"}}};
    EXPECT_TRUE(builtin_allowed(capabilities, "core:app|name", "main"));
    EXPECT_TRUE(builtin_allowed(capabilities, "core:window|toggle_maximize", "main"));
    EXPECT_FALSE(builtin_allowed(capabilities, "core:window|set_position", "main"));
    EXPECT_FALSE(builtin_allowed(capabilities, "core:app|name", "pay"));
    EXPECT_FALSE(builtin_allowed({}, "core:app|name", "main"));
}

// "core:" and "plugin:" names with a "|" part are built-ins; plain command names and a bare "core"
// are not.
TEST(AccessControlTest, BuiltinNamespace) {
    EXPECT_TRUE(is_builtin_command("core:app|name"));
    EXPECT_TRUE(is_builtin_command("plugin:updater|check"));
    EXPECT_FALSE(is_builtin_command("ais_live"));
    EXPECT_FALSE(is_builtin_command("core"));
}

}  // namespace
}  // namespace sondrel::webview
