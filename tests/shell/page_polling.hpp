// The window tests wait for the page by looking at it again and again from
// the main loop: the page runs on its own (loading, polling the program), so
// a test asks a question and waits until the answer is the one it expects.
#pragma once

#include <glib.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "webview/window.hpp"

namespace sondrel::testing {

// Runs `run` once on the main loop after `ms` milliseconds.
inline void run_after(guint ms, std::function<void()> run) {
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, ms,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(run)),
        [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// Runs `body` in the page again and again (every 100 ms) until `ready`
// accepts its result, then hands the result on.
inline void poll_page(std::shared_ptr<webview::Window> window, std::string body,
                      std::function<bool(const nlohmann::json&)> ready,
                      std::function<void(nlohmann::json)> then) {
    window->evaluate_script(body, [=](Result<nlohmann::json> result) {
        if (result && ready(*result)) return then(*result);
        run_after(100, [=] { poll_page(window, body, ready, then); });
    });
}

}  // namespace sondrel::testing
