// Everything the back end sends to one window's page (answers to calls,
// events, channel messages) goes through that window's outbox, from any
// thread. The outbox keeps one queue in sending order and hands it to the
// main thread in one piece (one JSON array), so the page receives the messages in the order
// they were sent whatever thread produced them. Messages are turned into
// text by the thread that sends them, so a large answer of a worker costs
// the main thread nothing but passing it on.
//
// A message belongs to the page that made the call: once the window loads
// another document (or closes), messages for the old page are dropped
// instead of reaching a page that never asked for them.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace sondrel::webview {

class PageOutbox {
public:
    // `wake` is called (from the posting thread) when the queue goes from
    // empty to non-empty; it must arrange for take() on the main thread.
    explicit PageOutbox(std::function<void()> wake);

    // Queues `message` for the page numbered `page`. False when that page
    // is no longer the window's document or the window is closed.
    bool post(std::uint64_t page, nlohmann::json message);
    // The same for a message already written as JSON text.
    bool post_text(std::uint64_t page, std::string text);

    // The queued messages, oldest first, as one JSON array (delivery_batch);
    // empty when nothing is queued. The queue is left empty.
    std::string take_batch();

    std::uint64_t current_page() const;
    // A new document starts: queued messages of the old one are dropped.
    std::uint64_t begin_page();
    // The window is gone: nothing is queued any more.
    void close();
    bool closed() const;

private:
    std::function<void()> wake_;
    mutable std::mutex mutex_;
    std::vector<std::string> queue_;
    std::uint64_t page_ = 1;
    bool closed_ = false;
};

// One message as JSON text. Text that is not valid UTF-8 (a command may
// pass on bytes it did not check) is replaced rather than failing.
std::string message_text(const nlohmann::json& message);
std::string message_text(const nlohmann::ordered_json& message);

// The messages (each as message_text) as the text of one JSON array.
std::string delivery_batch(const std::vector<std::string>& message_texts);

// The page receives a batch as data, not as code: the body of a function
// of one argument, kDeliveryArgument, that holds the batch as a string.
// WebKit compiles this constant body once and keeps it; a batch written
// into a script instead (the live picture of the coast is a few hundred
// kilobytes every two seconds) leaves the page's process a new source text
// to keep each time, native memory its garbage collector does not count,
// so nothing hastens its release. A document without the bridge gets a
// TypeError, which nothing hears.
inline constexpr std::string_view kDeliveryArgument = "batch";
inline constexpr std::string_view kDeliveryFunctionBody =
    "window.__sondrelBridge.deliver(JSON.parse(batch));";

}  // namespace sondrel::webview
