// A window of the application as the commands and the setup hook see it.
// Every operation may be called from any thread: the GTK side runs it on the
// main thread and waits for it. Positions and sizes are physical pixels.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/result.hpp"

namespace sondrel::webview {

struct MonitorArea {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

struct PhysicalSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

class Window {
public:
    virtual ~Window() = default;

    virtual const std::string& label() const = 0;

    // The primary monitor's area, or nothing when the display names none.
    virtual Result<std::optional<MonitorArea>> primary_monitor() = 0;
    // The size including the frame the window manager draws.
    virtual Result<PhysicalSize> outer_size() = 0;
    virtual Status set_position(std::int32_t x, std::int32_t y) = 0;
    virtual Status unminimize() = 0;
    virtual Status maximize() = 0;
    virtual Status toggle_maximize() = 0;
    virtual Result<bool> is_maximized() = 0;
    virtual Status show() = 0;
    virtual Status set_focus() = 0;
    virtual Status set_title(const std::string& title) = 0;
    virtual Result<std::string> title() = 0;
    virtual Status close() = 0;
    // Loads `url` (a full address, or one inside the application) in the
    // window's view, under the window's navigation rule.
    virtual Status navigate(const std::string& url) {
        (void)url;
        return Error{"this window cannot navigate"};
    }

    // Diagnostics for the window tests: run an async JavaScript function
    // body in the page and pass on its JSON-converted result; write what the
    // page shows to a PNG file. `done` runs on the main thread.
    virtual void evaluate_script(const std::string& function_body,
                                 std::function<void(Result<nlohmann::json>)> done) = 0;
    virtual void save_snapshot_png(const std::string& path, std::function<void(Status)> done) = 0;
};

}  // namespace sondrel::webview
