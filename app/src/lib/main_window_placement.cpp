#include "lib/main_window_placement.hpp"

namespace sondrel {

WindowPosition centered_position(const webview::MonitorArea& monitor,
                                 const webview::PhysicalSize& outer) {
    // Differences of unsigned sizes taken in signed 32-bit, as a window
    // larger than the monitor must end up left of (above) its origin.
    const auto spare_width = static_cast<std::int32_t>(monitor.width - outer.width);
    const auto spare_height = static_cast<std::int32_t>(monitor.height - outer.height);
    return WindowPosition{monitor.x + spare_width / 2, monitor.y + spare_height / 2};
}

void place_main_window(webview::Window& window) {
    auto monitor = window.primary_monitor();
    auto outer = window.outer_size();
    if (monitor && monitor->has_value() && outer) {
        const WindowPosition position = centered_position(**monitor, *outer);
        (void)window.set_position(position.x, position.y);
    }
    (void)window.unminimize();
    (void)window.maximize();
    (void)window.show();
    (void)window.set_focus();
}

}  // namespace sondrel
