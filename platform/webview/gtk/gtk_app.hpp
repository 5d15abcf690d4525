// The application on GTK 3 and WebKitGTK: owns the windows, runs the event
// loop on the main thread, calls the setup hook once the configured windows
// exist, and routes the pages' calls.
#pragma once

#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "webview/app_builder.hpp"
#include "webview/gtk/gtk_window.hpp"

namespace sondrel::webview {

class GtkApp final : public App, public RunningApp, public WindowHost {
public:
    GtkApp(std::shared_ptr<ManagedState> state, SetupHook setup, InvokeHandler invoke_handler,
           AppSettings settings, WebKitWebContext* context);

    // App
    ManagedState& managed_state() override { return *state_; }
    const std::string& name() const override { return settings_.name; }
    const std::string& version() const override { return settings_.version; }
    Result<std::string> app_data_dir() const override;
    std::shared_ptr<Window> window(std::string_view label) override;
    Result<std::shared_ptr<Window>> create_window(const WindowOptions& options) override;
    void emit(std::string_view event, const nlohmann::json& payload) override;
    void emit_ordered(std::string_view event, const nlohmann::ordered_json& payload) override;
    void exit(int code) override;
    Status restart() override;

    // RunningApp
    App& app() override { return *this; }
    int run() override;
    void release_state() override { state_->release_all(); }

    // WindowHost
    void page_called(GtkAppWindow& window, const std::string& message) override;
    void window_destroyed(const std::string& label) override;

private:
    Result<std::shared_ptr<GtkAppWindow>> create_on_main(const WindowOptions& options);
    void quit_loop(int code);
    // Queues one event message (already text) for every page listening.
    void post_event(std::string_view event, const std::string& message);
    static gboolean run_setup(gpointer self);

    std::shared_ptr<ManagedState> state_;
    SetupHook setup_;
    InvokeHandler invoke_handler_;
    AppSettings settings_;
    WebKitWebContext* context_;  // the default context, owned by WebKit

    std::mutex windows_mutex_;
    std::map<std::string, std::shared_ptr<GtkAppWindow>, std::less<>> windows_;

    // Main thread only.
    bool loop_running_ = false;
    bool exit_requested_ = false;
    int exit_code_ = 0;
};

}  // namespace sondrel::webview
