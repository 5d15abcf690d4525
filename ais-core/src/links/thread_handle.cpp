/*
 * Wraps std::thread with a shared finished flag. The thread sets the flag after its body returns,
 * and is_finished reads it. Moving a new thread into a handle and destroying a handle both detach
 * the thread the handle held.
 */
#include "links/thread_handle.hpp"

#include <pthread.h>

#include <system_error>

#include "text/os_error.hpp"

namespace sondrel::links {

namespace {
constexpr std::size_t max_thread_name_bytes = 15;
}

std::string thread_name_for_os(std::string_view name) {
    if (name.size() <= max_thread_name_bytes) return std::string(name);
    std::size_t cut = max_thread_name_bytes;
    // Step back over UTF-8 continuation bytes (10xxxxxx) so no character is split.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    return std::string(name.substr(0, cut));
}

ThreadHandle& ThreadHandle::operator=(ThreadHandle&& other) noexcept {
    if (this != &other) {
        // The thread this handle held is detached first, because assigning over a joinable
        // std::thread would end the process.
        detach();
        thread_ = std::move(other.thread_);
        finished_ = std::move(other.finished_);
    }
    return *this;
}

ThreadHandle::~ThreadHandle() { detach(); }

Result<ThreadHandle> ThreadHandle::spawn(std::string name, std::function<void()> body) {
    ThreadHandle handle;
    // The flag is created before the thread and shared with its lambda, so it stays valid however
    // the handle is later moved.
    handle.finished_ = std::make_shared<std::atomic<bool>>(false);
    try {
        handle.thread_ = std::thread([finished = handle.finished_, os_name = thread_name_for_os(name),
                                      body = std::move(body)] {
            pthread_setname_np(pthread_self(), os_name.c_str());
            body();
            // Set only when body returns; if body throws, the flag stays false.
            finished->store(true);
        });
    } catch (const std::system_error& error) {
        // std::thread reports a failure to start by throwing std::system_error; its code is turned
        // into the system's text.
        return Error{os_error_text(error.code().value())};
    }
    return handle;
}

// A default-constructed or moved-from handle has no flag and counts as finished.
bool ThreadHandle::is_finished() const { return !finished_ || finished_->load(); }

void ThreadHandle::join() {
    if (thread_.joinable()) thread_.join();
}

void ThreadHandle::detach() {
    if (thread_.joinable()) thread_.detach();
}

}  // namespace sondrel::links
