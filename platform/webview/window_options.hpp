// How a window is created: the settings the application's configuration
// gives and GTK can honour. Sizes are logical pixels.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace sondrel::webview {

struct WindowOptions {
    std::string label;
    std::string title;
    // An address inside the application ("index.html", served through the
    // application's scheme) or a full https address.
    std::string url = "index.html";
    int inner_width = 800;
    int inner_height = 600;
    std::optional<int> min_width;
    std::optional<int> min_height;
    std::optional<int> max_width;
    std::optional<int> max_height;
    // Where the window manager should put it; unset: its own choice.
    std::optional<int> x;
    std::optional<int> y;
    bool center = false;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    bool fullscreen = false;
    bool maximized = false;
    bool visible = true;
    bool focused = true;
    bool focusable = true;
    bool decorations = true;
    bool always_on_top = false;
    bool always_on_bottom = false;
    bool visible_on_all_workspaces = false;
    bool skip_taskbar = false;
    bool developer_tools = false;
    // Unset: the engine's own.
    std::optional<std::string> user_agent;
    // A CSS colour drawn before the page paints; unset: the engine's white.
    std::optional<std::string> background_color;
    // Whether the page gets the bridge (window.sondrel) and events.
    bool bridge = false;
    // Called on the main thread once the window has been destroyed (closed
    // by the user or by close()).
    std::function<void()> on_destroyed;
    // When set: asked on the main thread before every navigation of the
    // window's view (the first load, links, forms, scripts, redirects,
    // frames), with the target address; false cancels it, silently. Such a
    // window never opens another one: a request for a new window is
    // followed in the same view when the target is allowed, else dropped.
    std::function<bool(const std::string& url)> allow_navigation;
};

}  // namespace sondrel::webview
