#include "sondrel_auth/session_end_notice.hpp"

#include <utility>

namespace sondrel {

void SessionEndNotice::set(std::function<void()> tell) {
    std::lock_guard lock(mutex_);
    tell_ = std::move(tell);
}

void SessionEndNotice::tell_if(const std::function<bool()>& still_ended) {
    std::lock_guard lock(mutex_);
    if (!tell_ || !still_ended()) return;
    try {
        tell_();
    } catch (...) {
        // Told from a refresh running by itself or a command's task:
        // nothing there can answer for a page that could not be reached.
    }
}

std::unique_lock<std::mutex> SessionEndNotice::hold() { return std::unique_lock(mutex_); }

}  // namespace sondrel
