// A page call below the bridge: the invocation the framework builds for a
// command name and the arguments' text, handed to the dispatcher, and the
// answer taken from the page's outbox as the JSON text the page receives.
// A synchronous command has answered when the handler returns; the answer
// of an asynchronous one is waited for.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "lib/invoke_handler.hpp"
#include "support/wait_until.hpp"
#include "webview/app.hpp"
#include "webview/delivered_messages.hpp"

namespace sondrel::testing {

// The invocation of `command` from the page of `outbox`, its arguments as
// the page wrote them (`args_text` must be JSON).
inline webview::Invocation page_invocation(webview::App& app, const std::shared_ptr<webview::PageOutbox>& outbox,
                                           std::uint64_t call_id, const std::string& command,
                                           const std::string& args_text) {
    webview::Invocation invocation;
    invocation.command = command;
    invocation.args_text = args_text;
    invocation.payload = nlohmann::json::parse(args_text);
    invocation.app = &app;
    invocation.page = webview::PageConnection{outbox, outbox->current_page()};
    invocation.responder = webview::Responder(invocation.page, call_id, command);
    return invocation;
}

class PageCaller {
public:
    explicit PageCaller(webview::App& app) : app_(app) {}

    // Calls `command` with the arguments as the page wrote them; the answer
    // value as text, "not found" when the handler does not know the name, or
    // "no answer" when none came within `wait`.
    std::string call(const std::string& command, const std::string& args_text = "{}",
                     std::chrono::milliseconds wait = kWaitLimit) {
        webview::Invocation invocation = page_invocation(app_, outbox_, ++call_id_, command, args_text);
        if (!invoke_handler(invocation)) {
            // The framework answers an unknown name; drop this test's copy.
            invocation = webview::Invocation{};
            (void)outbox_->take_batch();
            return "not found";
        }
        std::string batch;
        if (!wait_until([&] { return !(batch = outbox_->take_batch()).empty(); }, wait)) return "no answer";
        const auto start = batch.find("\"value\":");
        if (start == std::string::npos) return "no answer";
        const auto end = batch.rfind('}');
        return batch.substr(start + 8, end - start - 8);
    }

private:
    webview::App& app_;
    std::shared_ptr<webview::PageOutbox> outbox_ = std::make_shared<webview::PageOutbox>(nullptr);
    std::uint64_t call_id_ = 0;
};

}  // namespace sondrel::testing
