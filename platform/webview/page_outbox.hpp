// Everything the back end sends to one window's page (answers to calls,
// events, channel messages) goes through that window's outbox, from any
// thread. The outbox keeps one queue in sending order and hands it to the
// main thread in one piece, so the page receives the messages in the order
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

    // The script that hands the queued messages, oldest first, to the
    // page's bridge; empty when nothing is queued. The queue is left empty.
    std::string take_script();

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

// The script that hands messages (as message_text) to the page's bridge.
std::string delivery_script(const std::vector<std::string>& message_texts);

// The start and end of every delivery script, around the messages
// separated by commas. A script that is only a call of a property path
// with JSON is read by JavaScriptCore as JSON rather than compiled as code,
// which matters for a live picture of 2,000 vessels every two seconds. A
// document without the bridge gets a TypeError, which nothing hears.
inline constexpr std::string_view kDeliveryPrefix =
    "window.__sondrelBridge.deliver([";
inline constexpr std::string_view kDeliverySuffix = "]);";

}  // namespace sondrel::webview
