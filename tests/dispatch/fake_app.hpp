// An application without windows, for the dispatcher, the setup hook's
// steps and the commands that send events: managed state, a data folder
// that is given or unknown, the events sent, recorded as text, and the
// exits and restarts asked for.
#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "webview/app.hpp"

namespace sondrel::testing {

class FakeApp : public webview::App {
public:
    webview::ManagedState& managed_state() override { return state_; }
    const std::string& name() const override { return name_; }
    const std::string& version() const override { return name_; }
    Result<std::string> app_data_dir() const override {
        if (data_dir) return *data_dir;
        return Error{"no data folder"};
    }
    std::shared_ptr<webview::Window> window(std::string_view) override { return nullptr; }
    Result<std::shared_ptr<webview::Window>> create_window(const webview::WindowOptions&) override {
        return Error{"no windows here"};
    }
    void emit(std::string_view event, const nlohmann::json& payload) override {
        emit_ordered(event, nlohmann::ordered_json(payload));
    }
    // Every event as the page would receive it: its name and payload text.
    void emit_ordered(std::string_view event, const nlohmann::ordered_json& payload) override {
        if (emit_throws) throw std::runtime_error("delivery failed");
        std::lock_guard lock(events_mutex_);
        events_.push_back({std::string(event), payload.dump()});
    }
    struct SentEvent {
        std::string name;
        std::string payload;
    };
    std::vector<SentEvent> events() const {
        std::lock_guard lock(events_mutex_);
        return events_;
    }
    void exit(int code) override { exit_code = code; }
    Status restart() override {
        ++restarts;
        return {};
    }

    std::optional<std::string> data_dir;
    // Every delivery fails by throwing.
    std::atomic<bool> emit_throws{false};
    // What commands asked of the application (from any thread).
    std::atomic<int> exit_code{-1};
    std::atomic<int> restarts{0};

private:
    mutable std::mutex events_mutex_;
    std::vector<SentEvent> events_;
    webview::ManagedState state_;
    std::string name_ = "test";
};

}  // namespace sondrel::testing
