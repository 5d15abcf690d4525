// The account commands as the page reaches them: a call by name with the
// arguments as the page wrote them, through the dispatcher, answered from a
// task of the async runtime. The backend is the fake on loopback, the
// keychain the test's, the clock the test's.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "dispatch/fake_app.hpp"
#include "dispatch/page_call.hpp"
#include "lib/invoke_handler.hpp"
#include "sondrel_auth/session_test_support.hpp"
#include "support/wait_until.hpp"
#include "webview/page_outbox.hpp"

namespace sondrel::testing {

struct PageAnswer {
    bool ok = false;
    std::string value;  // the answer's JSON text as the page receives it

    nlohmann::json json() const { return nlohmann::json::parse(value); }
};

// A text as a JSON string, the way an answer carries it.
inline std::string quoted(const std::string& text) { return nlohmann::json(text).dump(); }

class AccountDispatch : public SessionFixture {
protected:
    AccountDispatch() { app.manage(std::shared_ptr<AuthState>(auth.get(), [](AuthState*) {})); }

    // Calls `command` and waits for its answer. Each call has a page of
    // its own, so calls made from several threads do not mix answers.
    PageAnswer call(const std::string& command, const std::string& args_text = "{}") {
        // Shared with the wake function, which may run after the answer
        // was taken and this call has returned.
        struct Waiter {
            std::mutex mutex;
            std::condition_variable woken;
        };
        auto waiter = std::make_shared<Waiter>();
        auto outbox = std::make_shared<webview::PageOutbox>([waiter] {
            std::lock_guard lock(waiter->mutex);
            waiter->woken.notify_all();
        });
        webview::Invocation invocation = page_invocation(app, outbox, 1, command, args_text);
        if (!invoke_handler(invocation)) return {false, "not found"};
        std::string batch;
        {
            std::unique_lock lock(waiter->mutex);
            (void)notified_within(waiter->woken, lock, [&] { return !(batch = outbox->take_batch()).empty(); });
        }
        if (batch.empty()) return {false, "no answer"};
        const bool ok = batch.find("\"ok\":true") != std::string::npos;
        const auto start = batch.find("\"value\":");
        const auto end = batch.rfind('}');
        return {ok, batch.substr(start + 8, end - start - 8)};
    }

    FakeApp app;
};

}  // namespace sondrel::testing
