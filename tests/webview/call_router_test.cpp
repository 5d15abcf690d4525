// Routing of the page's calls without a window: the built-ins behind the
// grant, the invoke handler for everything else, and the texts of refusals.
#include <gtest/gtest.h>

#include <stdexcept>

#include "webview/delivered_messages.hpp"
#include "webview/call_router.hpp"

namespace sondrel::webview {
namespace {

using nlohmann::json;

// A window labelled "main" whose calls all succeed; toggle_maximize is counted, and is_maximized
// reports true after an odd number of toggles.
class FakeWindow : public Window {
public:
    const std::string& label() const override { return label_; }
    Result<std::optional<MonitorArea>> primary_monitor() override { return std::optional<MonitorArea>{}; }
    Result<PhysicalSize> outer_size() override { return PhysicalSize{}; }
    Status set_position(std::int32_t, std::int32_t) override { return {}; }
    Status unminimize() override { return {}; }
    Status maximize() override { return {}; }
    Status toggle_maximize() override {
        ++toggles;
        return {};
    }
    Result<bool> is_maximized() override { return toggles % 2 == 1; }
    Status show() override { return {}; }
    Status set_focus() override { return {}; }
    Status set_title(const std::string&) override { return {}; }
    Result<std::string> title() override { return std::string(); }
    Status close() override { return {}; }
    void evaluate_script(const std::string&, std::function<void(Result<json>)>) override {}
    void save_snapshot_png(const std::string&, std::function<void(Status)>) override {}

    int toggles = 0;

private:
    std::string label_ = "main";
};

// Knows only the "main" window and returns nullptr for any other label; creating a window fails,
// and emit, exit and restart do nothing.
class FakeApp : public App {
public:
    ManagedState& managed_state() override { return state_; }
    const std::string& name() const override { return name_; }
    const std::string& version() const override { return version_; }
    Result<std::string> app_data_dir() const override { return Error{"none"}; }
    std::shared_ptr<Window> window(std::string_view label) override {
        return label == "main" ? main : nullptr;
    }
    Result<std::shared_ptr<Window>> create_window(const WindowOptions&) override {
        return Error{"not here"};
    }
    void emit(std::string_view, const json&) override {}
    void emit_ordered(std::string_view, const nlohmann::ordered_json&) override {}
    void exit(int) override {}
    Status restart() override { return {}; }

    std::shared_ptr<FakeWindow> main = std::make_shared<FakeWindow>();

private:
    ManagedState state_;
    std::string name_ = "Halvoria Sondrel";
    std::string version_ = "0.4.8";
};

// Routes one PageCall at a time through route_page_call, with one capability that grants six
// built-ins to "main" and an invoke handler that knows three test commands.
class CallRouterTest : public ::testing::Test {
protected:
    // Routes one call from `window` and returns its answer message.
    json call(const std::string& command, json payload = json::object(),
              const std::string& window = "main") {
        // The connection is tied to the outbox's current page, and the answer is read back from
        // that same outbox.
        const PageConnection page{outbox_, outbox_->current_page()};
        const CallRoute route{app_, capabilities_, handler_, listeners_};
        route_page_call(PageCall{++last_id_, command, std::move(payload)}, window, page, route);
        auto messages = delivered_messages(*outbox_);
        // Exactly one message is expected; anything else comes back wrapped under "messages", so a
        // failed comparison shows what arrived.
        if (messages.size() != 1) return json{{"messages", messages}};
        return messages.front();
    }
    static json rejected(const json& value) { return json{{"ok", false}, {"value", value}}; }
    static json resolved(const json& value) { return json{{"ok", true}, {"value", value}}; }
    // Strips the id and keeps only ok and value, with false and null when they are missing, so
    // tests compare outcomes alone.
    static json outcome(const json& answer) {
        return json{{"ok", answer.value("ok", false)}, {"value", answer.value("value", json())}};
    }

    FakeApp app_;
    std::vector<Capability> capabilities_{
        {"default",
         {"main"},
         {"core:event|listen", "core:event|unlisten", "core:app|name", "core:app|version",
          "core:window|toggle_maximize", "core:window|is_maximized"}}};
    std::vector<std::string> handled_;
    // spots_list records the window label and resolves an empty array, throws raises an exception,
    // and forgets claims the call without answering; every other name returns false.
    InvokeHandler handler_ = [this](Invocation& invocation) {
        if (invocation.command == "spots_list") {
            handled_.push_back(invocation.window_label);
            invocation.responder.resolve(json::array());
            return true;
        }
        if (invocation.command == "throws") throw std::runtime_error("body failed");
        if (invocation.command == "forgets") return true;
        return false;
    };
    EventListeners listeners_;
    std::shared_ptr<PageOutbox> outbox_ = std::make_shared<PageOutbox>([] {});
    std::uint64_t last_id_ = 0;
};

// name and version come from the fake app; toggle_maximize resolves null and toggles once, but
// fails for "pay", which the fake app does not know. listen resolves to its handler id 5, and
// unlisten with that id removes the listener.
TEST_F(CallRouterTest, AnswersTheBuiltinsThePageUses) {
    EXPECT_EQ(outcome(call("core:app|name")), resolved("Halvoria Sondrel"));
    EXPECT_EQ(outcome(call("core:app|version")), resolved("0.4.8"));
    EXPECT_EQ(outcome(call("core:window|toggle_maximize")), resolved(nullptr));
    EXPECT_EQ(app_.main->toggles, 1);
    EXPECT_EQ(outcome(call("core:window|toggle_maximize", {{"label", "pay"}})),
              rejected("window not found"));

    EXPECT_EQ(outcome(call("core:event|listen", {{"event", "assistant-event"}, {"handler", 5}})),
              resolved(5));
    EXPECT_TRUE(listeners_.listening("assistant-event"));
    EXPECT_EQ(outcome(call("core:event|unlisten", {{"event", "assistant-event"}, {"eventId", 5}})),
              resolved(nullptr));
    EXPECT_FALSE(listeners_.listening("assistant-event"));
}

// A missing or non-string event gets the args texts; an event name with a space or a negative
// handler is also refused, and in the end nothing is registered.
TEST_F(CallRouterTest, RefusesBadBuiltinArguments) {
    EXPECT_EQ(outcome(call("core:event|listen", {{"handler", 1}})),
              rejected("invalid args `event` for command `core:event|listen`: command "
                       "core:event|listen missing required key event"));
    EXPECT_EQ(outcome(call("core:event|listen", {{"event", 3}, {"handler", 1}})),
              rejected("invalid args `event` for command `core:event|listen`: invalid type: "
                       "number, expected a string"));
    EXPECT_FALSE(outcome(call("core:event|listen", {{"event", "a b"}, {"handler", 1}}))["ok"]);
    EXPECT_FALSE(outcome(call("core:event|listen", {{"event", "a"}, {"handler", -1}}))["ok"]);
    EXPECT_FALSE(listeners_.listening("a"));
}

// A built-in outside the grant, or called from a window the capability does not name, is refused
// by the ACL; a granted built-in this layer lacks is "not found".
TEST_F(CallRouterTest, RefusesBuiltinsOutsideTheGrantAndUnknownNames) {
    EXPECT_EQ(outcome(call("core:window|set_position")),
              rejected("Command core:window|set_position not allowed by ACL"));
    EXPECT_EQ(outcome(call("plugin:updater|check")),
              rejected("Command plugin:updater|check not allowed by ACL"));
    EXPECT_EQ(outcome(call("core:app|name", json::object(), "pay")),
              rejected("Command core:app|name not allowed by ACL"));
    // Granted but not something this layer does.
    EXPECT_EQ(outcome(call("core:window|is_maximized")),
              rejected("Command core:window|is_maximized not found"));
    // Names that differ from spots_list by case, a trailing space or a prefix fall through to a
    // handler that returns false, so each is "not found".
    for (const char* name : {"Spots_list", "spots_list ", "spots", "no_such"}) {
        EXPECT_EQ(outcome(call(name)), rejected("Command " + std::string(name) + " not found"));
    }
}

// A thrown exception's message becomes the rejection text, and a handler that claims a call
// without answering gets a rejection naming the command.
TEST_F(CallRouterTest, HandsOtherCommandsToTheInvokeHandler) {
    EXPECT_EQ(outcome(call("spots_list")), resolved(json::array()));
    EXPECT_EQ(handled_, std::vector<std::string>{"main"});
    EXPECT_EQ(outcome(call("throws")), rejected("body failed"));
    EXPECT_EQ(outcome(call("forgets")), rejected("command forgets ended without an answer"));
}

}  // namespace
}  // namespace sondrel::webview
