#include "lib/app_setup.hpp"

#include "lib/main_window_placement.hpp"

namespace sondrel {

Status app_setup(webview::App& app) {
    // The data directory, the stores and the links are prepared here once
    // they exist; what is left today is showing the main window.
    if (auto main = app.window("main")) place_main_window(*main);
    return {};
}

}  // namespace sondrel
