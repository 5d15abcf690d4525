/*
 * Keeps a page's (event name, handler id) registrations in a vector. Each method holds the one
 * mutex for its whole body, so callers on different threads see each update whole.
 */
#include "webview/event_listeners.hpp"

#include <algorithm>

namespace sondrel::webview {

void EventListeners::add(std::string event, std::uint64_t handler_id) {
    std::lock_guard lock(mutex_);
    listeners_.emplace_back(std::move(event), handler_id);
}

void EventListeners::remove(std::string_view event, std::uint64_t handler_id) {
    std::lock_guard lock(mutex_);
    // Every entry with this exact pair goes, so a repeated registration is removed at once; a pair
    // that is absent is no error.
    std::erase_if(listeners_, [&](const auto& entry) {
        return entry.first == event && entry.second == handler_id;
    });
}

bool EventListeners::listening(std::string_view event) const {
    std::lock_guard lock(mutex_);
    return std::any_of(listeners_.begin(), listeners_.end(),
                       [&](const auto& entry) { return entry.first == event; });
}

void EventListeners::clear() {
    std::lock_guard lock(mutex_);
    listeners_.clear();
}

// The empty name is refused and only ASCII passes: "app:ready" is accepted, while "app ready" and
// "é" are not.
bool is_valid_event_name(std::string_view event) {
    if (event.empty()) return false;
    return std::all_of(event.begin(), event.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '/' || c == ':' || c == '_';
    });
}

}  // namespace sondrel::webview
