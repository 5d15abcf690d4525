// An elastic pool of worker threads.
//
// The asynchronous commands of the page run here. Some of them last for
// minutes (an assistant answer streams for as long as the model writes), so
// a fixed pool would let a handful of long tasks starve every short one
// behind them. This pool therefore gives each task an idle worker at once,
// starting a new thread when none is idle, up to an upper bound that keeps a
// runaway page from exhausting the process. Only beyond that bound do tasks
// queue. Workers that stay idle for a while retire, so a burst of calls does
// not leave hundreds of sleeping threads behind.
//
// Every thread the pool starts is joined by the pool: retired workers by the
// next submission or by shutdown(), the rest by shutdown(), which lets the
// queued tasks finish first. No joinable thread is ever left to a destructor
// of std::thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sondrel::platform {

struct WorkerPoolLimits {
    // Threads alive at most; tasks beyond it wait for a free worker.
    std::size_t max_threads = 256;
    // How long a worker waits for new work before it retires.
    std::chrono::milliseconds idle_timeout{10'000};
    // Name given to each worker thread (at most 15 bytes are kept).
    std::string thread_name = "sondrel-worker";
};

class WorkerPool {
public:
    explicit WorkerPool(WorkerPoolLimits limits);
    ~WorkerPool();  // shutdown()

    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Hands a task to an idle worker, or to a new one. False once the pool
    // is shutting down: the task is then not run.
    [[nodiscard]] bool submit(std::function<void()> task);

    // Refuses new tasks, lets the queued and running ones finish, and joins
    // every worker. Must not be called from one of the pool's own workers.
    void shutdown();

    // Worker threads alive (running a task or idle).
    std::size_t thread_count() const;
    // Workers waiting for a task.
    std::size_t idle_count() const;

private:
    void run_worker(std::uint64_t id);
    void start_worker_locked();
    std::vector<std::thread> take_retired_locked();

    const WorkerPoolLimits limits_;
    mutable std::mutex mutex_;
    std::condition_variable work_ready_;
    std::deque<std::function<void()>> queue_;
    std::size_t idle_workers_ = 0;
    bool stopping_ = false;
    std::uint64_t next_worker_id_ = 0;
    std::map<std::uint64_t, std::thread> workers_;
    std::vector<std::thread> retired_;
};

}  // namespace sondrel::platform
