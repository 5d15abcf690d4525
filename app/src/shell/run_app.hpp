// The program's entry: it prepares the process, assembles the application
// (the updater, managed state, setup hook, invoke handler), builds the application
// context on a start-up thread, builds the application and runs its event
// loop on the main thread. It does not return: the end of the loop (the
// last window closed, or the page asked to quit) ends the process, within
// a few seconds (end_of_run).
#pragma once

#include "lib/app_context.hpp"
#include "updater/updater.hpp"
#include "webview/app_builder.hpp"

namespace sondrel {

[[noreturn]] void run_app();

// The updater of this application: the configuration's key, the running
// version, the built-in backend base, the installed program, the
// application's own restart, requests over HTTPS.
updater::Updater application_updater();

// The builder as start-up assembles it: the updater (tests give their own
// key, endpoint base and restart action), UpdateState, then AuthState, the
// setup hook and the invoke handler.
webview::AppBuilder assemble_app(updater::Updater updater);

// The context, built on a thread with an 8 MiB stack; a failure to make
// that thread or to build the context ends the process.
AppContext build_context_on_startup_thread();

// What the program does between the end of its event loop and the end of
// the process: the session's background work (a token refresh, the
// service told of a sign-out) gets kClosingGrace to finish and keep what
// it brings, and is then given up; the managed state is let go.
void end_of_run(webview::RunningApp& running);

// What the webview layer needs of the context: the windows created at start
// (the bridge only in "main"), the grant, the page server and the icon.
webview::AppSettings app_settings(const AppContext& context);

}  // namespace sondrel
