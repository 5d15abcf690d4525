// The window tests wait for the page by looking at it again and again from
// the main loop: the page runs on its own (loading, polling the program), so
// a test asks a question and waits until the answer is the one it expects.
// A run ends with the window's picture saved, or gives up after a while.
#pragma once

#include <glib.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "webview/app.hpp"
#include "webview/window.hpp"

namespace sondrel::testing {

// Asked until it holds: the page has loaded and the program's bridge is there.
inline constexpr const char* kPageLoaded =
    "return document.readyState === 'complete' && typeof window.sondrel === 'object';";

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

// Ends the run with status 3 after `ms` unless the test ended it before;
// `why` is then left in `failure` for the test's report.
inline void give_up_after(webview::App& app, guint ms, std::string& failure, std::string why) {
    run_after(ms, [&app, &failure, why = std::move(why)] {
        failure = why;
        app.exit(3);
    });
}

// Saves the window's picture to `path`, then ends the run with status 0;
// `saved` says whether the picture was written.
inline void save_snapshot_and_finish(webview::App& app, const std::shared_ptr<webview::Window>& window,
                                     const std::string& path, Status& saved) {
    window->save_snapshot_png(path, [&app, &saved](Status status) {
        saved = status;
        app.exit(0);
    });
}

// Once `ready` gives true in the page, runs `script` there once and hands
// its result (or {"error": why}) to `seen`; then saves the window's picture
// to `path` and ends the run (save_snapshot_and_finish).
inline void run_script_when_ready(webview::App& app, const std::shared_ptr<webview::Window>& window,
                                  std::string ready, std::string script,
                                  std::function<void(nlohmann::json)> seen, std::string path, Status& saved) {
    poll_page(window, std::move(ready), [](const nlohmann::json& answer) { return answer == true; },
              [&app, window, script = std::move(script), seen = std::move(seen), path = std::move(path),
               &saved](nlohmann::json) {
                  window->evaluate_script(script, [&app, window, seen, path, &saved](Result<nlohmann::json> result) {
                      seen(result ? *result : nlohmann::json{{"error", result.error()}});
                      save_snapshot_and_finish(app, window, path, saved);
                  });
              });
}

}  // namespace sondrel::testing
