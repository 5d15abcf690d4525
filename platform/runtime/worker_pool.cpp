// See worker_pool.hpp for why the pool grows and shrinks.
//
// The invariant that keeps a task from waiting behind a long one: every
// queued task is matched by a distinct idle worker (queue size <= idle
// workers) unless the pool has reached its upper bound. submit() keeps it
// by waking an idle worker when there are enough of them and by starting a
// thread otherwise; both counters change only under the one mutex.
#include "runtime/worker_pool.hpp"

#include <pthread.h>

#include <cstdio>
#include <exception>
#include <system_error>
#include <utility>

namespace sondrel::platform {
namespace {

void name_current_thread(const std::string& name) {
    // Linux keeps at most 15 bytes plus the terminator; a longer name would
    // make the call fail, so it is cut first.
    std::string cut = name.substr(0, 15);
    pthread_setname_np(pthread_self(), cut.c_str());
}

// A task that throws must not take its worker (or the process) with it; the
// command layer answers its own errors, so this is only a last resort.
void run_guarded(std::function<void()>& task) {
    try {
        task();
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "sondrel: a background task failed: %s\n", failure.what());
    } catch (...) {
        std::fprintf(stderr, "sondrel: a background task failed\n");
    }
}

}  // namespace

WorkerPool::WorkerPool(WorkerPoolLimits limits) : limits_(std::move(limits)) {}

WorkerPool::~WorkerPool() { shutdown(); }

bool WorkerPool::submit(std::function<void()> task) {
    std::vector<std::thread> finished;
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return false;
        finished = take_retired_locked();
        queue_.push_back(std::move(task));
        if (queue_.size() <= idle_workers_) {
            work_ready_.notify_one();
        } else if (workers_.size() < limits_.max_threads) {
            start_worker_locked();
        }
        // Else the pool is at its bound: the task waits for the first
        // worker that finishes.
    }
    for (auto& thread : finished) thread.join();
    return true;
}

void WorkerPool::start_worker_locked() {
    const std::uint64_t id = next_worker_id_++;
    try {
        workers_.emplace(id, std::thread([this, id] { run_worker(id); }));
    } catch (const std::system_error& failure) {
        // The task stays queued: a running worker takes it when it is free,
        // and the next submission tries to start a thread again.
        std::fprintf(stderr, "sondrel: could not start a worker thread: %s\n", failure.what());
    }
}

std::vector<std::thread> WorkerPool::take_retired_locked() {
    std::vector<std::thread> finished;
    finished.swap(retired_);
    return finished;
}

void WorkerPool::run_worker(std::uint64_t id) {
    name_current_thread(limits_.thread_name);
    std::unique_lock lock(mutex_);
    for (;;) {
        if (!queue_.empty()) {
            auto task = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            run_guarded(task);
            task = nullptr;  // captured state is released outside the lock
            lock.lock();
            continue;
        }
        if (stopping_) break;
        ++idle_workers_;
        const bool has_work = work_ready_.wait_for(lock, limits_.idle_timeout,
                                                   [this] { return !queue_.empty() || stopping_; });
        --idle_workers_;
        if (!has_work) break;  // idle for too long: retire
    }
    // Hand the own thread object to whoever joins next. During shutdown the
    // object has already been taken and is joined there.
    if (auto own = workers_.find(id); own != workers_.end()) {
        retired_.push_back(std::move(own->second));
        workers_.erase(own);
    }
}

void WorkerPool::shutdown() {
    std::vector<std::thread> to_join;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        to_join = take_retired_locked();
        for (auto& [id, thread] : workers_) to_join.push_back(std::move(thread));
        workers_.clear();
        work_ready_.notify_all();
    }
    for (auto& thread : to_join) {
        if (thread.joinable()) thread.join();
    }
}

std::size_t WorkerPool::thread_count() const {
    std::lock_guard lock(mutex_);
    return workers_.size();
}

std::size_t WorkerPool::idle_count() const {
    std::lock_guard lock(mutex_);
    return idle_workers_;
}

}  // namespace sondrel::platform
