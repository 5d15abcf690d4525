// One GTK window holding one WebKit view. A window with the bridge gets the
// bridge script, a message handler of its own (so a call always names the
// window it came from) and an outbox that feeds answers, events and channel
// messages to its page on the main thread.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>

#include "webview/app_builder.hpp"
#include "webview/event_listeners.hpp"
#include "webview/gtk/gobject_ref.hpp"
#include "webview/page_outbox.hpp"
#include "webview/window.hpp"

namespace sondrel::webview {

class GtkAppWindow;

// What a window reports to the application that owns it.
class WindowHost {
public:
    virtual ~WindowHost() = default;
    // A page of `window` posted a call (its text as posted).
    virtual void page_called(GtkAppWindow& window, const std::string& message) = 0;
    virtual void window_destroyed(const std::string& label) = 0;
};

class GtkAppWindow final : public Window, public std::enable_shared_from_this<GtkAppWindow> {
public:
    // Main thread only.
    static Result<std::shared_ptr<GtkAppWindow>> create(const WindowOptions& options,
                                                        WebKitWebContext* context, WindowHost& host,
                                                        const std::optional<WindowIcon>& icon);
    ~GtkAppWindow() override;

    const std::string& label() const override { return label_; }
    Result<std::optional<MonitorArea>> primary_monitor() override;
    Result<PhysicalSize> outer_size() override;
    Status set_position(std::int32_t x, std::int32_t y) override;
    Status unminimize() override;
    Status maximize() override;
    Status toggle_maximize() override;
    Result<bool> is_maximized() override;
    Status show() override;
    Status set_focus() override;
    Status set_title(const std::string& title) override;
    Result<std::string> title() override;
    Status close() override;
    Status navigate(const std::string& url) override;
    void evaluate_script(const std::string& function_body,
                         std::function<void(Result<nlohmann::json>)> done) override;
    void save_snapshot_png(const std::string& path, std::function<void(Status)> done) override;

    bool has_bridge() const { return bridge_; }
    // Null for a window without the bridge.
    const std::shared_ptr<PageOutbox>& outbox() const { return outbox_; }
    EventListeners& listeners() { return listeners_; }
    // True when the view shows a document of the application's own origin.
    bool shows_app_page() const;

private:
    GtkAppWindow(std::string label, WindowHost& host, bool bridge, std::function<void()> on_destroyed,
                 std::function<bool(const std::string&)> allow_navigation)
        : label_(std::move(label)),
          host_(host),
          bridge_(bridge),
          on_destroyed_(std::move(on_destroyed)),
          allow_navigation_(std::move(allow_navigation)) {}

    // Runs `operation` on the main thread while the window exists.
    template <class F>
    auto with_window(F operation) -> std::invoke_result_t<F, GtkWindow*>;

    void flush_outbox();
    static void on_destroy(GtkWidget* widget, gpointer self);
    static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer self);
    static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
    static void on_script_message(WebKitUserContentManager* manager, WebKitJavascriptResult* result,
                                  gpointer self);

    std::string label_;
    WindowHost& host_;
    bool bridge_ = false;
    std::function<void()> on_destroyed_;
    std::function<bool(const std::string&)> allow_navigation_;
    bool destroyed_ = false;  // main thread only
    GObjectRef<GtkWidget> window_;
    GObjectRef<GtkWidget> view_;
    GObjectRef<WebKitUserContentManager> content_manager_;
    std::shared_ptr<PageOutbox> outbox_;
    // Put by the bridge before every call it posts (see bridge_script.hpp).
    std::string call_key_;
    EventListeners listeners_;
};

}  // namespace sondrel::webview
