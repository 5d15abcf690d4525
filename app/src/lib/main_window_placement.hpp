// Placing the main window at start: centred on the primary monitor, then
// un-minimised, maximised, shown and focused. Every step is attempted
// whatever became of the one before, and no failure stops the start.
#pragma once

#include <cstdint>

#include "webview/app.hpp"

namespace sondrel {

struct WindowPosition {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// The position that centres a window of `outer` size on `monitor`, in
// physical pixels: signed 32-bit arithmetic, each halving truncated toward
// zero (a window 3 pixels wider than the monitor lands at monitor.x - 1).
WindowPosition centered_position(const webview::MonitorArea& monitor,
                                 const webview::PhysicalSize& outer);

// Centres (when the monitor and the size are known) and shows `window`.
void place_main_window(webview::Window& window);

}  // namespace sondrel
