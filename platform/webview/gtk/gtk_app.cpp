/*
 * Builds the process's one GTK application and runs it. build() starts GTK, marks the calling
 * thread as the main thread and registers the app scheme before GtkApp takes over. The window map
 * is guarded by windows_mutex_, so lookups and event posting may come from any thread, while
 * window creation, quitting and the loop flags stay on the main thread. run() creates the
 * configured windows, queues the setup hook to run inside the loop, and returns the code quit_loop
 * stored.
 */
#include "webview/gtk/gtk_app.hpp"

#include <gtk/gtk.h>

#include <cctype>
#include <cstdlib>
#include <exception>
#include <vector>

#include "webview/gtk/app_scheme.hpp"
#include "webview/fatal_exit.hpp"
#include "webview/gtk/main_thread.hpp"
#include "webview/page_outbox.hpp"
#include "webview/program_restart.hpp"

namespace sondrel::webview {

namespace {

// Used only for the error message: the display argument GDK was given, then WAYLAND_DISPLAY, then
// DISPLAY, else empty.
std::string display_name() {
    const gchar* name = gdk_get_display_arg_name();
    if (name != nullptr) return name;
    if (const char* wayland = std::getenv("WAYLAND_DISPLAY")) return wayland;
    if (const char* x11 = std::getenv("DISPLAY")) return x11;
    return "";
}

}  // namespace

// A url with a scheme passes unchanged; any other is a path under kAppOrigin with its leading
// slashes dropped, so "/index.html" and "index.html" both become kAppOrigin + "/index.html".
std::string window_address(const std::string& url) {
    // A full address ("https://...", "data:...", "about:blank") names its
    // scheme before the first ":"; a path inside the application has none.
    const std::size_t colon = url.find(':');
    // The text before the first colon must be non-empty, start with a letter and hold only
    // letters, digits, '+', '-' and '.': "1x:y" fails on its first character, and "a b:c" fails
    // because the space comes before the colon.
    const bool has_scheme =
        colon != std::string::npos && colon > 0 && std::isalpha(static_cast<unsigned char>(url[0])) &&
        url.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-.") == colon;
    if (has_scheme) return url;
    std::string path = url;
    while (!path.empty() && path.front() == '/') path.erase(path.begin());
    return std::string(kAppOrigin) + "/" + path;
}

// Works only on an rvalue builder. The static flag is set only after GTK has started, so a failed
// start can be retried, but a second successful build cannot.
Result<std::unique_ptr<RunningApp>> AppBuilder::build(AppSettings settings) && {
    // One application per process: its scheme is registered on WebKit's
    // default context, which takes a scheme only once.
    static bool built = false;
    if (built) return Error{"the application has already been built"};
    if (gtk_init_check(nullptr, nullptr) == FALSE) {
        const std::string name = display_name();
        return Error{name.empty() ? "failed to initialize GTK: no display is set"
                                  : "failed to initialize GTK: cannot open display '" + name + "'"};
    }
    built = true;
    mark_main_thread();
    WebKitWebContext* context = webkit_web_context_get_default();
    if (settings.serve) register_app_scheme(context, settings.serve);
    return std::unique_ptr<RunningApp>(new GtkApp(std::move(state_), std::move(setup_),
                                                  std::move(invoke_handler_), std::move(settings),
                                                  context));
}

GtkApp::GtkApp(std::shared_ptr<ManagedState> state, SetupHook setup, InvokeHandler invoke_handler,
               AppSettings settings, WebKitWebContext* context)
    : state_(std::move(state)),
      setup_(std::move(setup)),
      invoke_handler_(std::move(invoke_handler)),
      settings_(std::move(settings)),
      context_(context) {}

Result<std::string> GtkApp::app_data_dir() const {
    if (settings_.identifier.empty()) return Error{"the application has no identifier"};
    const gchar* base = g_get_user_data_dir();
    if (base == nullptr || base[0] != '/') return Error{"no data folder of the user is known"};
    return std::string(base) + "/" + settings_.identifier;
}

std::shared_ptr<Window> GtkApp::window(std::string_view label) {
    std::lock_guard lock(windows_mutex_);
    const auto found = windows_.find(label);
    return found == windows_.end() ? nullptr : found->second;
}

Result<std::shared_ptr<GtkAppWindow>> GtkApp::create_on_main(const WindowOptions& options) {
    {
        std::lock_guard lock(windows_mutex_);
        if (windows_.contains(options.label)) {
            return Error{"a window with the label '" + options.label + "' already exists"};
        }
    }
    // The label was checked first, so a duplicate fails before any GTK object exists; the lock is
    // taken again only to insert.
    auto created = GtkAppWindow::create(options, context_, *this, settings_.icon);
    if (!created) return created;
    std::lock_guard lock(windows_mutex_);
    windows_.emplace(options.label, *created);
    return created;
}

Result<std::shared_ptr<Window>> GtkApp::create_window(const WindowOptions& options) {
    // May be called from any thread: creation runs on the main thread, and the result comes back
    // converted to the Window interface.
    return run_on_main_thread([this, options]() -> Result<std::shared_ptr<Window>> {
        auto created = create_on_main(options);
        if (!created) return std::move(created).take_error();
        return std::shared_ptr<Window>(std::move(created).value());
    });
}

void GtkApp::emit(std::string_view event, const nlohmann::json& payload) {
    post_event(event, message_text(nlohmann::json{{"kind", "event"}, {"event", event}, {"payload", payload}}));
}

void GtkApp::emit_ordered(std::string_view event, const nlohmann::ordered_json& payload) {
    post_event(event, message_text(nlohmann::ordered_json{{"kind", "event"}, {"event", event}, {"payload", payload}}));
}

// Windows are copied out under the lock and posted to afterwards, so posting never holds
// windows_mutex_ and a window removed meanwhile stays alive through its shared_ptr. Only bridged
// windows whose current page listens for the event get the message.
void GtkApp::post_event(std::string_view event, const std::string& message) {
    std::vector<std::shared_ptr<GtkAppWindow>> targets;
    {
        std::lock_guard lock(windows_mutex_);
        for (const auto& [label, window] : windows_) {
            if (window->has_bridge()) targets.push_back(window);
        }
    }
    for (const auto& window : targets) {
        if (!window->listeners().listening(event)) continue;
        const auto& outbox = window->outbox();
        outbox->post_text(outbox->current_page(), message);
    }
}

void GtkApp::quit_loop(int code) {
    // Only the first request counts; later codes are ignored. Called before run enters the loop,
    // the flag alone makes run skip gtk_main and return this code.
    if (exit_requested_) return;
    exit_requested_ = true;
    exit_code_ = code;
    if (loop_running_) gtk_main_quit();
}

void GtkApp::exit(int code) {
    if (on_main_thread()) {
        quit_loop(code);
    } else {
        post_to_main_thread([this, code] { quit_loop(code); });
    }
}

Status GtkApp::restart() {
    // The new program is started first; only if that succeeds does this one exit with 0, so a
    // failed start leaves the application running.
    Status started = start_program_again();
    if (!started) return started;
    exit(0);
    return {};
}

void GtkApp::page_called(GtkAppWindow& window, const std::string& message) {
    auto call = parse_page_call(message);
    if (!call) return;
    const auto& outbox = window.outbox();
    const PageConnection page{outbox, outbox->current_page()};
    const CallRoute route{*this, settings_.capabilities, invoke_handler_, window.listeners()};
    route_page_call(std::move(*call), window.label(), page, route);
}

void GtkApp::window_destroyed(const std::string& label) {
    bool none_left = false;
    {
        std::lock_guard lock(windows_mutex_);
        // The object may be in the middle of its own signal handler; it is
        // released once the handler has returned.
        auto found = windows_.find(label);
        if (found != windows_.end()) {
            auto keep = found->second;
            windows_.erase(found);
            // The posted task holds the last copy, so the window is freed on a later loop turn,
            // after its own handler has returned.
            post_to_main_thread([keep] {});
        }
        none_left = windows_.empty();
    }
    // Like any desktop application: closing the last window ends it.
    if (none_left) quit_loop(0);
}

// Queued by run, so it runs once inside the loop after the configured windows exist. A failed
// status or a thrown std::exception ends the process; G_SOURCE_REMOVE stops a second run.
gboolean GtkApp::run_setup(gpointer data) {
    auto* self = static_cast<GtkApp*>(data);
    if (self->setup_) {
        Status status;
        try {
            status = self->setup_(*self);
        } catch (const std::exception& error) {
            status = Error{error.what()};
        }
        if (!status) {
            fatal_exit("Failed to setup app: error encountered during setup hook: " + status.error());
        }
    }
    return G_SOURCE_REMOVE;
}

// Any configured window that cannot be created ends the process before the loop starts. If exit
// was already requested, gtk_main is skipped and the queued setup hook never runs.
int GtkApp::run() {
    for (const auto& options : settings_.windows) {
        auto created = create_on_main(options);
        if (!created) fatal_exit("Failed to setup app: " + created.error());
    }
    g_idle_add_full(G_PRIORITY_DEFAULT, run_setup, this, nullptr);
    if (!exit_requested_) {
        loop_running_ = true;
        gtk_main();
        loop_running_ = false;
    }
    return exit_code_;
}

}  // namespace sondrel::webview
