// A named thread whose owner can ask whether it has ended, wait for it, or
// let it go. The links keep the handles of stopped threads around so that a
// new thread of the same link can wait for the old one; a handle that is
// dropped detaches its thread (a joinable std::thread must never reach its
// destructor, which would end the process).
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "core/result.hpp"

namespace sondrel::links {

// Linux keeps at most 15 bytes of a thread name; the name is cut there, at a
// character boundary so that tools show valid UTF-8.
std::string thread_name_for_os(std::string_view name);

class ThreadHandle {
public:
    ThreadHandle() = default;
    ThreadHandle(ThreadHandle&&) noexcept = default;
    ThreadHandle& operator=(ThreadHandle&& other) noexcept;
    ThreadHandle(const ThreadHandle&) = delete;
    ThreadHandle& operator=(const ThreadHandle&) = delete;
    ~ThreadHandle();

    // Starts `body` on a new thread named `name`; the error is the system's
    // text when no thread can be started.
    static Result<ThreadHandle> spawn(std::string name, std::function<void()> body);

    // True once the body has returned (or when there is no thread).
    bool is_finished() const;
    // Waits for the thread to end. Never call it from the thread itself.
    void join();
    // Lets the thread run on alone.
    void detach();

private:
    std::thread thread_;
    std::shared_ptr<std::atomic<bool>> finished_;
};

}  // namespace sondrel::links
