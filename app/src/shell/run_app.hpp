// The program's entry: it prepares the process, assembles the application
// (managed state, setup hook, invoke handler), builds the application
// context on a start-up thread, builds the application and runs its event
// loop on the main thread. It does not return: the end of the loop ends the
// process.
#pragma once

#include "lib/app_context.hpp"
#include "webview/app_builder.hpp"

namespace sondrel {

[[noreturn]] void run_app();

// The builder as start-up assembles it: UpdateState, then AuthState, the
// setup hook and the invoke handler.
webview::AppBuilder assemble_app();

// The context, built on a thread with an 8 MiB stack; a failure to make
// that thread or to build the context ends the process.
AppContext build_context_on_startup_thread();

// What the webview layer needs of the context: the windows created at start
// (the bridge only in "main"), the grant, the page server and the icon.
webview::AppSettings app_settings(const AppContext& context);

}  // namespace sondrel
