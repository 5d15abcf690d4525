// See async_runtime.hpp: two elastic pools, one process-wide runtime.
#include "runtime/async_runtime.hpp"

#include <cstdio>

namespace sondrel::platform {

// Both pools retire workers after ten idle seconds, and the blocking pool allows twice as many
// threads. Both names stay within the 15 bytes a thread name keeps.
AsyncRuntimeOptions default_runtime_options() {
    AsyncRuntimeOptions options;
    options.task_workers.max_threads = 256;
    options.task_workers.idle_timeout = std::chrono::seconds(10);
    options.task_workers.thread_name = "sondrel-async";
    options.blocking_workers.max_threads = 512;
    options.blocking_workers.idle_timeout = std::chrono::seconds(10);
    options.blocking_workers.thread_name = "sondrel-block";
    return options;
}

AsyncRuntime::AsyncRuntime(AsyncRuntimeOptions options)
    : tasks_(std::move(options.task_workers)), blocking_(std::move(options.blocking_workers)) {}

AsyncRuntime::~AsyncRuntime() { shutdown(); }

AsyncRuntime& AsyncRuntime::instance() {
    // Deliberately leaked: see the note at the top of the header.
    static AsyncRuntime* const runtime = new AsyncRuntime();
    return *runtime;
}

void AsyncRuntime::spawn(std::function<void()> task) {
    // submit refuses only once shutdown has begun, and the refused task is destroyed without
    // running.
    if (!tasks_.submit(std::move(task))) {
        std::fprintf(stderr, "sondrel: a task was dropped because the runtime has shut down\n");
    }
}

void AsyncRuntime::spawn_blocking(std::function<void()> task) {
    if (!blocking_.submit(std::move(task))) {
        std::fprintf(stderr, "sondrel: a blocking job was dropped because the runtime has shut down\n");
    }
}

// The task pool is joined first, so its finishing tasks can still hand jobs to a blocking pool
// that is open.
void AsyncRuntime::shutdown() {
    tasks_.shutdown();
    blocking_.shutdown();
}

}  // namespace sondrel::platform
