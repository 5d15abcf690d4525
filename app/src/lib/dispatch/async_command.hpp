// An asynchronous command: the dispatcher moves the whole call into a task on
// the process's async runtime and returns at once, before any argument is
// read. The task reads the arguments, runs the body and answers; a refused
// argument is answered from the task too. The dispatcher keeps no handle on
// the task and never cancels it.
//
// In a command group: CommandEntry{"update_check", run_async<update_check_command>}.
#pragma once

#include <utility>

#include "lib/dispatch/command_table.hpp"
#include "runtime/async_runtime.hpp"
#include "webview/invocation.hpp"

namespace sondrel {

template <CommandFn Body>
void run_async(webview::Invocation& call) {
    platform::AsyncRuntime::instance().spawn(
        [moved = std::move(call)]() mutable { Body(moved); });
}

}  // namespace sondrel
