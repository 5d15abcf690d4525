// Assembling the application before its event loop runs: managed state,
// the setup hook, the invoke handler, then build() with the settings
// (windows, capabilities, the page server). The GTK side defines build().
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/result.hpp"
#include "webview/access_control.hpp"
#include "webview/app.hpp"
#include "webview/call_router.hpp"
#include "webview/fatal_exit.hpp"
#include "webview/managed_state.hpp"
#include "webview/window_options.hpp"

namespace sondrel::webview {

// Called once on the main thread when the event loop is ready and the
// configured windows exist. An error ends the process.
using SetupHook = std::function<Status(App&)>;

// One answer of the page server.
struct SchemeResponse {
    std::vector<std::uint8_t> body;
    std::string content_type;
};
// Answers a request of the application's scheme, given the full address
// ("sondrel://localhost/index.html?x"); nothing fails the request. Called
// off the main thread, possibly for several requests at once.
using SchemeHandler = std::function<std::optional<SchemeResponse>(const std::string& uri)>;

// The application's own scheme and host: pages are "sondrel://localhost/…".
inline constexpr const char* kAppScheme = "sondrel";
inline constexpr const char* kAppOrigin = "sondrel://localhost";

struct WindowIcon {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4 bytes
};

struct AppSettings {
    std::string name;
    std::string version;
    // Reverse-domain identifier; names the application's data folder.
    std::string identifier;
    // Created in this order when the event loop starts.
    std::vector<WindowOptions> windows;
    std::vector<Capability> capabilities;
    SchemeHandler serve;
    std::optional<WindowIcon> icon;
};

class RunningApp;

class AppBuilder {
public:
    AppBuilder() : state_(std::make_shared<ManagedState>()) {}

    // A second value of a type that is already managed is a programming
    // error and ends the process.
    template <class T>
    AppBuilder& manage(std::shared_ptr<T> value) {
        if (!state_->manage(std::move(value))) {
            fatal_exit("state for type '" + readable_type_name(typeid(T)) +
                       "' is already being managed");
        }
        return *this;
    }

    AppBuilder& setup(SetupHook hook) {
        setup_ = std::move(hook);
        return *this;
    }

    AppBuilder& invoke_handler(InvokeHandler handler) {
        invoke_handler_ = std::move(handler);
        return *this;
    }

    // Opens the display and prepares the application; the windows are made
    // when it runs. Fails when there is no display to show them on.
    Result<std::unique_ptr<RunningApp>> build(AppSettings settings) &&;

private:
    std::shared_ptr<ManagedState> state_;
    SetupHook setup_;
    InvokeHandler invoke_handler_;
};

// The built application, ready to run its event loop.
class RunningApp {
public:
    virtual ~RunningApp() = default;
    virtual App& app() = 0;
    // Runs the event loop on the calling (main) thread until exit() or the
    // last window closes; returns the exit code.
    virtual int run() = 0;
    // Drops all managed state (at the end of the loop).
    virtual void release_state() = 0;
};

// The address a window opens: an application path ("index.html") becomes
// "sondrel://localhost/index.html"; a full address is kept.
std::string window_address(const std::string& url);

}  // namespace sondrel::webview
