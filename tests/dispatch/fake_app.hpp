// An application without windows, for the dispatcher and the setup hook's
// steps: managed state, a data folder that is given or unknown.
#pragma once

#include <optional>
#include <string>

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
    void emit(std::string_view, const nlohmann::json&) override {}
    void exit(int) override {}
    Status restart() override { return {}; }

    std::optional<std::string> data_dir;

private:
    webview::ManagedState state_;
    std::string name_ = "test";
};

}  // namespace sondrel::testing
