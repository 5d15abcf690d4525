/*
 * Queues message texts for one window's page under a mutex, each posted against a page number.
 * post_text refuses stale or closed pages and wakes the main thread only when the queue was empty.
 * take_batch swaps the whole queue out and joins it into one JSON array.
 */
#include "webview/page_outbox.hpp"

#include <string>
#include <utility>

namespace sondrel::webview {

PageOutbox::PageOutbox(std::function<void()> wake) : wake_(std::move(wake)) {}

bool PageOutbox::post(std::uint64_t page, nlohmann::json message) {
    return post_text(page, message_text(message));
}

bool PageOutbox::post_text(std::uint64_t page, std::string text) {
    bool was_empty = false;
    {
        std::lock_guard lock(mutex_);
        if (closed_ || page != page_) return false;
        was_empty = queue_.empty();
        queue_.push_back(std::move(text));
    }
    // wake runs after the lock is released; posts made before take_batch join the same queue
    // without another wake.
    if (was_empty && wake_) wake_();
    return true;
}

std::string PageOutbox::take_batch() {
    std::vector<std::string> taken;
    {
        std::lock_guard lock(mutex_);
        taken.swap(queue_);
    }
    if (taken.empty()) return {};
    return delivery_batch(taken);
}

std::uint64_t PageOutbox::current_page() const {
    std::lock_guard lock(mutex_);
    return page_;
}

std::uint64_t PageOutbox::begin_page() {
    std::lock_guard lock(mutex_);
    queue_.clear();
    // Posts that still carry the old number now fail: once page 1 becomes 2, post(1, ...) returns
    // false.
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

std::string message_text(const nlohmann::json& message) {
    return message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string message_text(const nlohmann::ordered_json& message) {
    return message.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string delivery_batch(const std::vector<std::string>& message_texts) {
    // Reserves room for two brackets plus one separator per text: texts {"a":1} and 2 become
    // [{"a":1},2].
    std::size_t size = 2 + message_texts.size();
    for (const auto& text : message_texts) size += text.size();
    std::string batch;
    batch.reserve(size);
    batch += '[';
    for (std::size_t i = 0; i < message_texts.size(); ++i) {
        if (i != 0) batch += ',';
        batch += message_texts[i];
    }
    batch += ']';
    return batch;
}

}  // namespace sondrel::webview
