// The setup hook: called once on the main thread when the event loop is
// ready and the window "main" exists. It prepares what the commands need and
// then places and shows the main window; an error ends the process.
#pragma once

#include "core/result.hpp"
#include "webview/app.hpp"

namespace sondrel {

Status app_setup(webview::App& app);

}  // namespace sondrel
