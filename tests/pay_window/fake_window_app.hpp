// An application whose windows are records: what was created with which
// settings, what each window was asked to do, in order, and which events
// were sent. Closing a window runs its on_destroyed, as the real one does
// once the window is gone.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dispatch/fake_app.hpp"
#include "webview/window.hpp"

namespace sondrel::testing {

// Window whose actions succeed and are appended to calls, with two switches that make close or
// navigate fail.
class RecordingWindow : public webview::Window {
public:
    // gone is called on a successful close before on_destroyed, so the owner can forget the window
    // first.
    RecordingWindow(webview::WindowOptions made_with, std::function<void()> gone)
        : options(std::move(made_with)), gone_(std::move(gone)) {}

    const std::string& label() const override { return options.label; }
    // Reports no monitor and a zero size.
    Result<std::optional<webview::MonitorArea>> primary_monitor() override { return std::optional<webview::MonitorArea>{}; }
    Result<webview::PhysicalSize> outer_size() override { return webview::PhysicalSize{}; }
    Status set_position(std::int32_t, std::int32_t) override { return record("set_position"); }
    Status unminimize() override { return record("unminimize"); }
    Status maximize() override { return record("maximize"); }
    Status toggle_maximize() override { return record("toggle_maximize"); }
    Result<bool> is_maximized() override { return false; }
    Status show() override { return record("show"); }
    Status set_focus() override { return record("set_focus"); }
    Status set_title(const std::string& title) override {
        options.title = title;
        return record("set_title " + title);
    }
    Result<std::string> title() override { return options.title; }
    // A refused close records nothing and runs no callback. Otherwise the call is recorded, the
    // app drops the window through gone_, and only then does on_destroyed run.
    Status close() override {
        if (refuse_close) return Error{"the window refused to close"};
        (void)record("close");
        gone_();
        if (options.on_destroyed) options.on_destroyed();
        return {};
    }
    // A refused navigation leaves calls unchanged, so only navigations that went through appear
    // there.
    Status navigate(const std::string& url) override {
        if (refuse_navigation) return Error{"navigation refused by the engine"};
        return record("navigate " + url);
    }
    // Completes at once, inside the call, with a null JSON value.
    void evaluate_script(const std::string&, std::function<void(Result<nlohmann::json>)> done) override {
        done(nlohmann::json());
    }
    // Reports success at once without writing any file.
    void save_snapshot_png(const std::string&, std::function<void(Status)> done) override { done(Status{}); }

    // set_title writes here, so title() returns the latest title.
    webview::WindowOptions options;
    std::vector<std::string> calls;
    bool refuse_navigation = false;
    bool refuse_close = false;

private:
    // Appends the call and always returns success.
    Status record(std::string call) {
        calls.push_back(std::move(call));
        return {};
    }
    std::function<void()> gone_;
};

// FakeApp whose windows are RecordingWindows kept by label, and whose emitted events are kept in
// order.
class WindowRecordingApp : public FakeApp {
public:
    std::shared_ptr<webview::Window> window(std::string_view label) override {
        const auto found = windows.find(std::string(label));
        return found == windows.end() ? nullptr : found->second;
    }
    // created counts every attempt, including refused and duplicate-label ones. The removal
    // callback captures this, so the app must outlive any window that is still to be closed.
    Result<std::shared_ptr<webview::Window>> create_window(const webview::WindowOptions& options) override {
        ++created;
        if (refuse_create) return Error{"cannot create the window"};
        if (windows.contains(options.label)) return Error{"a window with the label '" + options.label + "' already exists"};
        auto made = std::make_shared<RecordingWindow>(options, [this, label = options.label] { windows.erase(label); });
        windows[options.label] = made;
        return std::shared_ptr<webview::Window>(made);
    }
    void emit(std::string_view event, const nlohmann::json& payload) override {
        events.emplace_back(std::string(event), payload);
    }

    // Same lookup as window(), but it returns the concrete type so tests can read calls and
    // options.
    std::shared_ptr<RecordingWindow> recorded(const std::string& label) {
        const auto found = windows.find(label);
        return found == windows.end() ? nullptr : found->second;
    }

    std::map<std::string, std::shared_ptr<RecordingWindow>> windows;
    std::vector<std::pair<std::string, nlohmann::json>> events;
    int created = 0;
    bool refuse_create = false;
};

}  // namespace sondrel::testing
