// The window sizes the window tests run at, their names in test names and
// picture files ("1600x1000"), and a run of the application with its main
// window at one of them.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "core/result.hpp"
#include "shell/run_app.hpp"

namespace sondrel::testing {

struct WindowSize {
    int width;
    int height;
};

inline std::string size_name(const WindowSize& size) {
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

// Builds the application as start-up does, its main window at `size` or,
// without one, at the size the application configures, and runs it to its
// end: the run's exit code, or why it could not be built.
inline Result<int> run_app_at(webview::AppBuilder builder, std::optional<WindowSize> size) {
    const AppContext context = build_context_on_startup_thread();
    webview::AppSettings settings = app_settings(context);
    if (size) {
        if (settings.windows.empty()) return Error{"the application configures no window"};
        settings.windows[0].inner_width = size->width;
        settings.windows[0].inner_height = size->height;
    }
    auto built = std::move(builder).build(std::move(settings));
    if (!built) return Error{built.error()};
    return (*built)->run();
}

inline Result<int> run_app_as_configured(webview::AppBuilder builder) {
    return run_app_at(std::move(builder), std::nullopt);
}

}  // namespace sondrel::testing
