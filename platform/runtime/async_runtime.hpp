// The async runtime of the application: where the commands that do not
// answer in place run, and where the link commands put their blocking work.
//
// Two elastic pools (worker_pool.hpp) keep the two kinds of work apart:
// spawn() is for command tasks, some of which stream for minutes, and
// spawn_blocking() is for short blocking jobs (socket set-up, a LAN scan)
// that a command hands off and waits for with run_blocking(). Neither pool
// makes a task wait behind a long-running one while it is below its bound.
//
// The process-wide runtime from instance() is never destroyed: the process
// ends without running clean-up while tasks may still be streaming, and a
// runtime destroyed under them would be used after its end. Runtimes built
// directly (tests) join their threads in shutdown() or their destructor.
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <type_traits>
#include <utility>

#include "runtime/worker_pool.hpp"

namespace sondrel::platform {

struct AsyncRuntimeOptions {
    WorkerPoolLimits task_workers;
    WorkerPoolLimits blocking_workers;
};

// Bounds sized for a desktop application: far more concurrent commands than
// the page ever makes, well below the process's thread limits.
AsyncRuntimeOptions default_runtime_options();

class AsyncRuntime {
public:
    explicit AsyncRuntime(AsyncRuntimeOptions options = default_runtime_options());
    ~AsyncRuntime();  // shutdown()

    AsyncRuntime(const AsyncRuntime&) = delete;
    AsyncRuntime& operator=(const AsyncRuntime&) = delete;

    // The runtime of the process, started on first use, never destroyed.
    static AsyncRuntime& instance();

    // Runs a command task on a worker of its own (elastic pool). A task
    // spawned after shutdown() is dropped with a message on standard error.
    void spawn(std::function<void()> task);

    // Runs a blocking job on the blocking pool.
    void spawn_blocking(std::function<void()> task);

    // Runs f on the blocking pool and waits for it: its result is returned,
    // its exception rethrown here. After shutdown() f runs on the calling
    // thread, so a caller still gets its answer.
    template <class F>
    auto run_blocking(F f) -> std::invoke_result_t<F> {
        using R = std::invoke_result_t<F>;
        auto job = std::make_shared<std::packaged_task<R()>>(std::move(f));
        std::future<R> result = job->get_future();
        if (!blocking_.submit([job] { (*job)(); })) (*job)();
        return result.get();
    }

    // Refuses new tasks, lets queued and running ones finish, joins all
    // threads. Not to be called from a task of this runtime.
    void shutdown();

    // Threads alive in each pool (for diagnostics and tests).
    std::size_t task_thread_count() const { return tasks_.thread_count(); }
    std::size_t blocking_thread_count() const { return blocking_.thread_count(); }

private:
    WorkerPool tasks_;
    WorkerPool blocking_;
};

}  // namespace sondrel::platform
