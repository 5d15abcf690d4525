#include "platform/webview/page_outbox.hpp"

#include <string>
#include <utility>

namespace sondrel::webview {

PageOutbox::PageOutbox(std::function<void()> wake) : wake_(std::move(wake)) {}

bool PageOutbox::post(std::uint64_t page, nlohmann::json message) {
    bool was_empty = false;
    {
        std::lock_guard lock(mutex_);
        if (closed_ || page != page_) return false;
        was_empty = queue_.empty();
        queue_.push_back(std::move(message));
    }
    if (was_empty && wake_) wake_();
    return true;
}

std::vector<nlohmann::json> PageOutbox::take() {
    std::lock_guard lock(mutex_);
    std::vector<nlohmann::json> taken;
    taken.swap(queue_);
    return taken;
}

std::uint64_t PageOutbox::current_page() const {
    std::lock_guard lock(mutex_);
    return page_;
}

std::uint64_t PageOutbox::begin_page() {
    std::lock_guard lock(mutex_);
    queue_.clear();
    return ++page_;
}

void PageOutbox::close() {
    std::lock_guard lock(mutex_);
    queue_.clear();
    closed_ = true;
}

bool PageOutbox::closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

std::string delivery_script(const std::vector<nlohmann::json>& messages) {
    // Text that is not valid UTF-8 (a command may pass on bytes it did not
    // check) is replaced rather than failing the whole batch.
    const std::string batch = nlohmann::json(messages).dump(
        -1, ' ', false, nlohmann::json::error_handler_t::replace);
    return "window.__sondrelBridge&&window.__sondrelBridge.deliver(" + batch + ");";
}

}  // namespace sondrel::webview
