// A page call below the bridge: the invocation the framework builds for a
// command name and the arguments' text, handed to the dispatcher, and the
// answer taken from the page's outbox as the JSON text the page receives.
#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "lib/invoke_handler.hpp"
#include "webview/app.hpp"
#include "webview/delivered_messages.hpp"

namespace sondrel::testing {

class PageCaller {
public:
    explicit PageCaller(webview::App& app) : app_(app) {}

    // Calls `command` with the arguments as the page wrote them; the answer
    // value as text, "not found" when the handler does not know the name, or
    // "no answer".
    std::string call(const std::string& command, const std::string& args_text = "{}") {
        webview::Invocation invocation;
        invocation.command = command;
        invocation.args_text = args_text;
        invocation.payload = nlohmann::json::parse(args_text);
        invocation.app = &app_;
        invocation.page = webview::PageConnection{outbox_, outbox_->current_page()};
        invocation.responder = webview::Responder(invocation.page, 1, command);
        if (!invoke_handler(invocation)) {
            // The framework answers an unknown name; drop this test's copy.
            invocation = webview::Invocation{};
            (void)outbox_->take_script();
            return "not found";
        }
        const std::string script = outbox_->take_script();
        const auto start = script.find("\"value\":");
        if (start == std::string::npos) return "no answer";
        const auto end = script.rfind('}');
        return script.substr(start + 8, end - start - 8);
    }

private:
    webview::App& app_;
    std::shared_ptr<webview::PageOutbox> outbox_ = std::make_shared<webview::PageOutbox>(nullptr);
};

}  // namespace sondrel::testing
