/*
 * Builds one GTK toplevel window holding a WebKit view and lets any thread drive it. create()
 * configures the window from WindowOptions; for a bridged window it also injects the bridge
 * script, registers the message handler and makes an outbox whose wake-up posts flush_outbox to
 * the main thread. Page messages enter through on_script_message and go to the host; queued
 * messages leave through flush_outbox as one JavaScript call. GTK work runs on the main thread
 * behind a destroyed_ check, and the object is deleted there after its signal handlers are
 * disconnected.
 */
#include "webview/gtk/gtk_window.hpp"

#include <cairo.h>

#include <memory>
#include <string>

#include "webview/bridge_script.hpp"
#include "webview/graphics_device.hpp"
#include "webview/gtk/glib_text.hpp"
#include "webview/gtk/main_thread.hpp"

namespace sondrel::webview {

namespace {

// Returned by each operation that finds the window's destroy signal has already fired.
const Error kWindowGone{"the window has been closed"};

// Treats the bytes as RGBA, 8 bits per channel, with rows of width * 4 bytes, so a 16x16 icon is
// 1024 bytes. The pixbuf keeps its own reference to the bytes, so ours is dropped here; the caller
// owns the pixbuf.
GdkPixbuf* icon_pixbuf(const WindowIcon& icon) {
    GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, icon.width,
                                                  icon.height, icon.width * 4);
    g_bytes_unref(bytes);
    return pixbuf;
}

// Size limits are sent only when some bound is given; a missing minimum becomes 0 and a missing
// maximum G_MAXINT, so a max_width of 800 alone caps only the width. Centering wins over
// coordinates, which apply only when both x and y are set.
void apply_window_settings(GtkWindow* window, const WindowOptions& options) {
    gtk_window_set_title(window, options.title.c_str());
    gtk_window_set_default_size(window, options.inner_width, options.inner_height);
    GdkGeometry hints{};
    int hint_mask = 0;
    if (options.min_width || options.min_height) {
        hints.min_width = options.min_width.value_or(0);
        hints.min_height = options.min_height.value_or(0);
        hint_mask |= GDK_HINT_MIN_SIZE;
    }
    if (options.max_width || options.max_height) {
        hints.max_width = options.max_width.value_or(G_MAXINT);
        hints.max_height = options.max_height.value_or(G_MAXINT);
        hint_mask |= GDK_HINT_MAX_SIZE;
    }
    if (hint_mask != 0) {
        gtk_window_set_geometry_hints(window, nullptr, &hints, static_cast<GdkWindowHints>(hint_mask));
    }
    if (options.center) {
        gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    } else if (options.x && options.y) {
        gtk_window_move(window, *options.x, *options.y);
    }
    gtk_window_set_resizable(window, options.resizable ? TRUE : FALSE);
    gtk_window_set_deletable(window, options.closable ? TRUE : FALSE);
    gtk_window_set_decorated(window, options.decorations ? TRUE : FALSE);
    gtk_window_set_keep_above(window, options.always_on_top ? TRUE : FALSE);
    gtk_window_set_keep_below(window, options.always_on_bottom ? TRUE : FALSE);
    if (options.visible_on_all_workspaces) gtk_window_stick(window);
    gtk_window_set_accept_focus(window, options.focusable ? TRUE : FALSE);
    gtk_window_set_skip_taskbar_hint(window, options.skip_taskbar ? TRUE : FALSE);
    gtk_window_set_focus_on_map(window, options.focused ? TRUE : FALSE);
    // The window manager decides what its buttons offer; a window that may
    // be neither minimised nor maximised is shown as a dialog-like window.
    if (!options.maximizable && !options.minimizable) {
        gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DIALOG);
    }
}

// The caller owns the returned manager. The script goes to the top frame at document start, and
// the manager keeps its own reference to it, so ours is released.
WebKitUserContentManager* content_manager_with_bridge(const std::string& call_key) {
    WebKitUserContentManager* manager = webkit_user_content_manager_new();
    const std::string source = bridge_script(call_key);
    // Only documents of the application's own origin get the bridge.
    const gchar* const allow_list[] = {"sondrel://localhost/*", nullptr};
    WebKitUserScript* script = webkit_user_script_new(
        source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
    return manager;
}

}  // namespace

Result<std::shared_ptr<GtkAppWindow>> GtkAppWindow::create(const WindowOptions& options,
                                                           WebKitWebContext* context,
                                                           WindowHost& host,
                                                           const std::optional<WindowIcon>& icon) {
    // Checked before any GTK object exists, so this failure leaves nothing to clean up.
    if (options.label.empty()) return Error{"a window needs a label"};
    // A command may hold the last reference on a worker thread; the GTK
    // objects are released on the main thread all the same.
    std::shared_ptr<GtkAppWindow> self(
        new GtkAppWindow(options.label, host, options.bridge, options.on_destroyed, options.allow_navigation),
        [](GtkAppWindow* window) {
            if (on_main_thread()) {
                delete window;
            } else {
                post_to_main_thread([window] { delete window; });
            }
        });

    // Our own reference keeps the widget object valid after GTK destroys the window, until the
    // deleter runs and drops it.
    self->window_ = GObjectRef<GtkWidget>::share(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    auto* window = GTK_WINDOW(self->window_.get());
    apply_window_settings(window, options);
    // The icon is used only when its size matches width * height * 4: a 32x32 icon must carry
    // exactly 4096 bytes, or the window keeps its default icon.
    if (icon && icon->width > 0 && icon->height > 0 &&
        icon->rgba.size() == static_cast<std::size_t>(icon->width * icon->height * 4)) {
        auto pixbuf = GObjectRef<GdkPixbuf>::adopt(icon_pixbuf(*icon));
        gtk_window_set_icon(window, pixbuf.get());
    }

    if (options.bridge) {
        // A fresh key per window; the bridge script carries it, and on_script_message passes on
        // only text that call_text_with_key accepts with it.
        self->call_key_ = new_call_key();
        self->content_manager_ =
            GObjectRef<WebKitUserContentManager>::adopt(content_manager_with_bridge(self->call_key_));
        std::weak_ptr<GtkAppWindow> weak = self;
        // The wake-up may come from any thread. It posts the flush to the main thread and holds
        // only a weak pointer, so the outbox does not keep the window alive and a window freed
        // before the flush is skipped.
        self->outbox_ = std::make_shared<PageOutbox>([weak] {
            post_to_main_thread([weak] {
                if (auto window_alive = weak.lock()) window_alive->flush_outbox();
            });
        });
        const std::string signal = std::string("script-message-received::") + kMessageHandlerName;
        // The raw pointer passed as data stays valid because the destructor disconnects every
        // handler carrying it.
        g_signal_connect(self->content_manager_.get(), signal.c_str(),
                         G_CALLBACK(on_script_message), self.get());
        if (!webkit_user_content_manager_register_script_message_handler(self->content_manager_.get(),
                                                                         kMessageHandlerName)) {
            // on_destroy is not connected yet, so destroying here does not report to the host a
            // window it never held.
            gtk_widget_destroy(self->window_.get());
            return Error{"cannot register the page's message handler"};
        }
    } else {
        // Without a bridge there is no script, handler or outbox, so on_load_changed returns early
        // and has_bridge filtering keeps events away.
        self->content_manager_ = GObjectRef<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    }

    auto settings = GObjectRef<WebKitSettings>::adopt(webkit_settings_new());
    webkit_settings_set_enable_javascript(settings.get(), TRUE);
    webkit_settings_set_enable_developer_extras(settings.get(), options.developer_tools ? TRUE : FALSE);
    if (options.user_agent) webkit_settings_set_user_agent(settings.get(), options.user_agent->c_str());
    // Without a GPU, GL would be emulated on the processor: the page is
    // painted straight into shared memory instead (graphics_device.hpp).
    static const bool gpu = has_render_node();
    if (!gpu) {
        webkit_settings_set_hardware_acceleration_policy(settings.get(), WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }
    // Built on the shared context passed in, so the app scheme registered there also answers this
    // view.
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                              "user-content-manager", self->content_manager_.get(),
                                              "settings", settings.get(), nullptr));
    self->view_ = GObjectRef<GtkWidget>::share(view);
    gtk_container_add(GTK_CONTAINER(window), view);
    GdkRGBA background{};
    // A colour gdk_rgba_parse rejects is ignored, leaving WebKit's default background.
    if (options.background_color && gdk_rgba_parse(&background, options.background_color->c_str())) {
        webkit_web_view_set_background_color(WEBKIT_WEB_VIEW(view), &background);
    }

    // Connected only after the last failure path, so on_destroy fires only for windows the caller
    // receives.
    g_signal_connect(self->window_.get(), "destroy", G_CALLBACK(on_destroy), self.get());
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), self.get());
    // Without an allow_navigation callback no policy handler exists and WebKit decides every
    // navigation itself.
    if (self->allow_navigation_) {
        g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), self.get());
    }

    // Loading starts before showing; a hidden window still shows its view, so the page is ready
    // once the toplevel is shown.
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), window_address(options.url).c_str());
    if (options.fullscreen) gtk_window_fullscreen(window);
    if (options.maximized) gtk_window_maximize(window);
    if (options.visible) {
        gtk_widget_show_all(self->window_.get());
    } else {
        gtk_widget_show(view);
    }
    return self;
}

GtkAppWindow::~GtkAppWindow() {
    // Signals carry a raw pointer to this object; none may fire after it.
    if (content_manager_) g_signal_handlers_disconnect_by_data(content_manager_.get(), this);
    if (view_) g_signal_handlers_disconnect_by_data(view_.get(), this);
    if (window_) g_signal_handlers_disconnect_by_data(window_.get(), this);
}

// The character after the origin must be '/' or the end, so kAppOrigin itself and kAppOrigin +
// "/a" pass while kAppOrigin + ".other/a" does not.
bool GtkAppWindow::shows_app_page() const {
    if (destroyed_ || !view_) return false;
    const gchar* uri = webkit_web_view_get_uri(WEBKIT_WEB_VIEW(view_.get()));
    if (uri == nullptr) return false;
    const std::string_view address(uri);
    const std::string_view origin(kAppOrigin);
    return address.starts_with(origin) &&
           (address.size() == origin.size() || address[origin.size()] == '/');
}

// Runs on the main thread. Everything queued so far leaves as one string argument named
// kDeliveryArgument of kDeliveryFunctionBody; an empty batch or a destroyed window sends nothing.
void GtkAppWindow::flush_outbox() {
    if (destroyed_ || !outbox_) return;
    std::string batch = outbox_->take_batch();
    if (batch.empty()) return;
    // A GVariant string must be UTF-8, and post_text takes text as its
    // caller wrote it: bytes that are not UTF-8 are replaced rather than
    // losing the batch.
    if (!g_utf8_validate(batch.data(), static_cast<gssize>(batch.size()), nullptr)) {
        batch = take_owned_text(g_utf8_make_valid(batch.data(), static_cast<gssize>(batch.size())));
    }
    GVariantDict arguments;
    g_variant_dict_init(&arguments, nullptr);
    g_variant_dict_insert_value(&arguments, std::string(kDeliveryArgument).c_str(),
                                g_variant_new_string(batch.c_str()));
    // g_variant_dict_end gives a floating value; sinking it and unreffing at scope end frees it
    // once the call has taken it.
    const std::unique_ptr<GVariant, decltype(&g_variant_unref)> dictionary(
        g_variant_ref_sink(g_variant_dict_end(&arguments)), g_variant_unref);
    // The default world of the top document, where the bridge script runs.
    webkit_web_view_call_async_javascript_function(
        WEBKIT_WEB_VIEW(view_.get()), kDeliveryFunctionBody.data(),
        static_cast<gssize>(kDeliveryFunctionBody.size()), dictionary.get(), nullptr, nullptr,
        nullptr, nullptr, nullptr);
}

// The flag makes a second emission a no-op. destroyed_ is set first so later operations get
// kWindowGone; the outbox is closed and listeners dropped before the host, which may release its
// entry, and then the caller's callback are told.
void GtkAppWindow::on_destroy(GtkWidget* /*widget*/, gpointer data) {
    auto* self = static_cast<GtkAppWindow*>(data);
    if (self->destroyed_) return;
    self->destroyed_ = true;
    if (self->outbox_) self->outbox_->close();
    self->listeners_.clear();
    self->host_.window_destroyed(self->label_);
    if (self->on_destroyed_) self->on_destroyed_();
}

gboolean GtkAppWindow::on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                        WebKitPolicyDecisionType type, gpointer data) {
    auto* self = static_cast<GtkAppWindow*>(data);
    // Only navigations and new-window requests are filtered; other decisions, such as responses,
    // fall through to WebKit.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        return FALSE;  // answers to allowed navigations: WebKit's own handling
    }
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = action != nullptr ? webkit_navigation_action_get_request(action) : nullptr;
    const gchar* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
    const std::string target = uri != nullptr ? uri : "";
    // An empty target or one the callback refuses is ignored; TRUE tells WebKit the decision is
    // made.
    if (target.empty() || !self->allow_navigation_(target)) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        // No second window: the target opens here, asked again as a
        // navigation of this view.
        webkit_policy_decision_ignore(decision);
        webkit_web_view_load_uri(view, target.c_str());
        return TRUE;
    }
    webkit_policy_decision_use(decision);
    return TRUE;
}

void GtkAppWindow::on_load_changed(WebKitWebView* /*view*/, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<GtkAppWindow*>(data);
    // Only WEBKIT_LOAD_COMMITTED marks a new document; earlier events leave the old page in place,
    // and windows without an outbox keep no page state.
    if (event != WEBKIT_LOAD_COMMITTED || !self->outbox_) return;
    // A new document: the old page's listeners and pending messages go.
    self->outbox_->begin_page();
    self->listeners_.clear();
}

// Runs on the main thread for each message posted to kMessageHandlerName. Non-string values and
// posts from documents outside the app origin are dropped before the key check.
void GtkAppWindow::on_script_message(WebKitUserContentManager* /*manager*/,
                                     WebKitJavascriptResult* result, gpointer data) {
    auto* self = static_cast<GtkAppWindow*>(data);
    // Calls are taken only from the application's own documents.
    if (!self->shows_app_page()) return;
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (value == nullptr || !jsc_value_is_string(value)) return;
    const std::string posted = take_owned_text(jsc_value_to_string(value));
    // Only the bridge of the top document knows the key; a frame of the
    // page that posts on its own is not the application's page.
    const auto call = call_text_with_key(posted, self->call_key_);
    if (!call) return;
    self->host_.page_called(*self, std::string(*call));
}

// Runs operation on the main thread with the toplevel and gives the caller its result, or
// kWindowGone once destroyed. The operation's return type must be constructible from an Error, as
// Status and Result are.
template <class F>
auto GtkAppWindow::with_window(F operation) -> std::invoke_result_t<F, GtkWindow*> {
    return run_on_main_thread([this, operation]() -> std::invoke_result_t<F, GtkWindow*> {
        if (destroyed_) return kWindowGone;
        return operation(GTK_WINDOW(window_.get()));
    });
}

// GDK reports logical units; multiplying by the monitor's scale gives device pixels, so a
// 1920x1080 area at scale 2 becomes 3840x2160. No primary monitor gives an empty optional, not an
// error.
Result<std::optional<MonitorArea>> GtkAppWindow::primary_monitor() {
    return with_window([](GtkWindow* window) -> Result<std::optional<MonitorArea>> {
        GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
        GdkMonitor* monitor = display != nullptr ? gdk_display_get_primary_monitor(display) : nullptr;
        if (monitor == nullptr) return std::optional<MonitorArea>{};
        GdkRectangle area{};
        gdk_monitor_get_geometry(monitor, &area);
        const int scale = gdk_monitor_get_scale_factor(monitor);
        return std::optional<MonitorArea>(MonitorArea{
            area.x * scale, area.y * scale, static_cast<std::uint32_t>(area.width * scale),
            static_cast<std::uint32_t>(area.height * scale)});
    });
}

// Frame extents include the window manager's decorations, scaled to device pixels; a window not
// yet realized has no surface and returns an error.
Result<PhysicalSize> GtkAppWindow::outer_size() {
    return with_window([](GtkWindow* window) -> Result<PhysicalSize> {
        GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
        const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window));
        if (surface == nullptr) return Error{"the window is not realized"};
        GdkRectangle frame{};
        gdk_window_get_frame_extents(surface, &frame);
        return PhysicalSize{static_cast<std::uint32_t>(frame.width * scale),
                            static_cast<std::uint32_t>(frame.height * scale)};
    });
}

// Takes device pixels and divides by the scale for GTK's logical units with integer division:
// (301, 100) at scale 2 moves to (150, 50).
Status GtkAppWindow::set_position(std::int32_t x, std::int32_t y) {
    return with_window([x, y](GtkWindow* window) -> Status {
        const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window));
        gtk_window_move(window, x / scale, y / scale);
        return {};
    });
}

Status GtkAppWindow::unminimize() {
    return with_window([](GtkWindow* window) -> Status {
        gtk_window_deiconify(window);
        return {};
    });
}

Status GtkAppWindow::maximize() {
    return with_window([](GtkWindow* window) -> Status {
        gtk_window_maximize(window);
        return {};
    });
}

Status GtkAppWindow::toggle_maximize() {
    return with_window([](GtkWindow* window) -> Status {
        if (gtk_window_is_maximized(window)) {
            gtk_window_unmaximize(window);
        } else {
            gtk_window_maximize(window);
        }
        return {};
    });
}

Result<bool> GtkAppWindow::is_maximized() {
    return with_window([](GtkWindow* window) -> Result<bool> {
        return gtk_window_is_maximized(window) != FALSE;
    });
}

Status GtkAppWindow::show() {
    return with_window([](GtkWindow* window) -> Status {
        gtk_widget_show_all(GTK_WIDGET(window));
        return {};
    });
}

Status GtkAppWindow::set_focus() {
    return with_window([](GtkWindow* window) -> Status {
        gtk_window_present(window);
        return {};
    });
}

Status GtkAppWindow::set_title(const std::string& title) {
    return with_window([title](GtkWindow* window) -> Status {
        gtk_window_set_title(window, title.c_str());
        return {};
    });
}

Result<std::string> GtkAppWindow::title() {
    return with_window([](GtkWindow* window) -> Result<std::string> {
        // A window without a title gives an empty string.
        const gchar* title = gtk_window_get_title(window);
        return std::string(title != nullptr ? title : "");
    });
}

// Works on the view, not the toplevel, so it checks destroyed_ itself; the url is resolved as the
// first one was, so a bare path loads from the app origin.
Status GtkAppWindow::navigate(const std::string& url) {
    return run_on_main_thread([this, url]() -> Status {
        if (destroyed_) return kWindowGone;
        webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view_.get()), window_address(url).c_str());
        return {};
    });
}

// Behaves like the close button; when the window is then destroyed, on_destroy reports it.
Status GtkAppWindow::close() {
    return with_window([](GtkWindow* window) -> Status {
        gtk_window_close(window);
        return {};
    });
}

namespace {

// Carries the callback through the C callback's user data; script_finished takes ownership back
// and frees it.
struct ScriptJob {
    std::function<void(Result<nlohmann::json>)> done;
};

// Runs on the main thread when the call ends. A failure reports the GError's message; undefined
// becomes a null JSON value, and text that will not parse yields a discarded value, since parse is
// called without exceptions.
void script_finished(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<ScriptJob> job(static_cast<ScriptJob*>(data));
    GError* error = nullptr;
    JSCValue* value =
        webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
    if (value == nullptr) {
        job->done(Error{take_error_text(error, "the script failed")});
        return;
    }
    nlohmann::json converted;
    if (!jsc_value_is_undefined(value)) {
        const std::string json_text = take_owned_text(jsc_value_to_json(value, 0));
        if (!json_text.empty()) converted = nlohmann::json::parse(json_text, nullptr, false);
    }
    g_object_unref(value);
    job->done(std::move(converted));
}

struct SnapshotJob {
    std::string path;
    std::function<void(Status)> done;
};

// Writes the visible region as PNG to the job's path; the surface is destroyed on both paths, and
// a write failure reports cairo's status text.
void snapshot_finished(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<SnapshotJob> job(static_cast<SnapshotJob*>(data));
    GError* error = nullptr;
    cairo_surface_t* surface =
        webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
    if (surface == nullptr) {
        job->done(Error{take_error_text(error, "no snapshot")});
        return;
    }
    const cairo_status_t status = cairo_surface_write_to_png(surface, job->path.c_str());
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        job->done(Error{cairo_status_to_string(status)});
        return;
    }
    job->done(Status{});
}

}  // namespace

// Returns at once; done is called later on the main thread, with kWindowGone or from
// script_finished. The captured shared_ptr keeps the window alive until the posted task runs.
void GtkAppWindow::evaluate_script(const std::string& function_body,
                                   std::function<void(Result<nlohmann::json>)> done) {
    post_to_main_thread([self = shared_from_this(), function_body, done = std::move(done)]() mutable {
        if (self->destroyed_) return done(kWindowGone);
        webkit_web_view_call_async_javascript_function(
            WEBKIT_WEB_VIEW(self->view_.get()), function_body.c_str(),
            static_cast<gssize>(function_body.size()), nullptr, nullptr, nullptr, nullptr,
            script_finished, new ScriptJob{std::move(done)});
    });
}

// Same pattern as evaluate_script: the job owns path and done until snapshot_finished frees it.
void GtkAppWindow::save_snapshot_png(const std::string& path, std::function<void(Status)> done) {
    post_to_main_thread([self = shared_from_this(), path, done = std::move(done)]() mutable {
        if (self->destroyed_) return done(kWindowGone);
        webkit_web_view_get_snapshot(WEBKIT_WEB_VIEW(self->view_.get()), WEBKIT_SNAPSHOT_REGION_VISIBLE,
                                     WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr, snapshot_finished,
                                     new SnapshotJob{path, std::move(done)});
    });
}

}  // namespace sondrel::webview
