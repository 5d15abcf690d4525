// The application's constants assembled into its context (see
// app_context.hpp). Every value is fixed at build time; nothing here reads
// the environment or the disk.
#include "lib/app_context.hpp"

#include <algorithm>
#include <charconv>

#include "lib/default_window_icon.hpp"
#include "product/product_identity.hpp"

namespace sondrel {
namespace {

constexpr std::string_view kVersion = kProductVersion;
constexpr std::string_view kIdentifier = kProductIdentifier;

// Base64 of the minisign public-key file (comment line naming the key id,
// then the key line) that every update must be signed with. Only the
// public half exists in this tree.
constexpr std::string_view kUpdaterPubkey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgNjJERDI4NzJDODFDQTUyQQpSV1FxcFJ6SWNpamRZ"
    "bjUzMW9jbWdUcTJKZHh4V1pIcFpkekNrdFBZSHBZMFZkb29hMTVOUDQvVAo=";

// The one window: the page of the application's own origin, with the bridge.
// Not placed: the window manager puts it and the setup hook centres and
// maximizes it later.
WindowConfig main_window() {
    WindowConfig window;
    webview::WindowOptions& options = window.options;
    options.label = "main";
    options.url = "index.html";
    options.title = std::string(kProductName);
    options.inner_width = 1440;
    options.inner_height = 900;
    options.min_width = 1100;
    options.min_height = 720;
    // Developer tools in development builds only.
#ifdef NDEBUG
    options.developer_tools = false;
#else
    options.developer_tools = true;
#endif
    // Only the application's main window talks to the back end.
    options.bridge = true;
    return window;
}

// The built-in operations the default grant resolves to, module by module.
// Apart from the maximize toggle nothing here changes a window, and nothing
// reaches the updater: the page updates only through the program's commands.
std::vector<std::string> default_grant_operations() {
    struct Module {
        std::string_view name;
        std::vector<std::string_view> operations;
    };
    const std::vector<Module> modules = {
        {"app",
         {"name", "version", "identifier", "bundle_type", "framework_version", "register_listener",
          "remove_listener", "supports_multiple_windows"}},
        {"event", {"listen", "unlisten", "emit", "emit_to"}},
        {"image", {"new", "from_bytes", "from_path", "rgba", "size"}},
        {"menu",
         {"new", "append", "prepend", "insert", "remove", "remove_at", "items", "get", "popup",
          "create_default", "set_as_app_menu", "set_as_window_menu", "text", "set_text", "is_enabled",
          "set_enabled", "set_accelerator", "set_as_windows_menu", "set_as_help_menu", "is_checked",
          "set_checked", "set_icon"}},
        {"path",
         {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename",
          "is_absolute"}},
        {"resources", {"close"}},
        {"tray",
         {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title",
          "set_visible", "set_temp_dir_path", "set_icon_as_template", "set_show_menu_on_left_click",
          "set_menu_on_left_click"}},
        {"webview", {"get_all_webviews", "webview_position", "webview_size", "toggle_devtools"}},
        {"window",
         {"get_all_windows", "scale_factor", "inner_position", "outer_position", "inner_size",
          "outer_size", "is_fullscreen", "is_minimized", "is_maximized", "is_focused", "is_decorated",
          "is_resizable", "is_maximizable", "is_minimizable", "is_closable", "is_visible", "is_enabled",
          "is_always_on_top", "is_always_on_bottom", "is_visible_on_all_workspaces", "title",
          "current_monitor", "primary_monitor", "monitor_from_point", "available_monitors",
          "cursor_position", "theme", "toggle_maximize"}},
    };
    std::vector<std::string> operations;
    for (const auto& module : modules) {
        for (std::string_view operation : module.operations) {
            operations.push_back("core:" + std::string(module.name) + "|" + std::string(operation));
        }
    }
    return operations;
}

Capability default_capability() {
    Capability capability;
    capability.grant.identifier = "default";
    capability.grant.windows = {"main"};
    capability.permission_sets = {"core:path:default",  "core:event:default",     "core:window:default",
                                  "core:webview:default", "core:app:default",     "core:image:default",
                                  "core:resources:default", "core:menu:default", "core:tray:default"};
    capability.grant.allowed_commands = default_grant_operations();
    std::sort(capability.grant.allowed_commands.begin(), capability.grant.allowed_commands.end());
    return capability;
}

}  // namespace

std::optional<SemanticVersion> parse_semantic_version(std::string_view text) {
    SemanticVersion version;
    std::uint64_t* parts[] = {&version.major, &version.minor, &version.patch};
    std::size_t pos = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        if (i > 0) {
            if (pos >= text.size() || text[pos] != '.') return std::nullopt;
            ++pos;
        }
        const char* begin = text.data() + pos;
        const char* end = text.data() + text.size();
        auto [next, error] = std::from_chars(begin, end, *parts[i]);
        if (error != std::errc() || next == begin) return std::nullopt;
        if (*begin == '0' && next - begin > 1) return std::nullopt;  // no leading zeros
        pos += static_cast<std::size_t>(next - begin);
    }
    if (pos != text.size()) return std::nullopt;
    return version;
}

UpdaterConfig updater_config() {
    UpdaterConfig updater;
    updater.pubkey = std::string(kUpdaterPubkey);
    updater.windows_install_mode = "passive";
    return updater;
}

AppContext build_context() {
    AppContext context;

    AppConfig& config = context.config;
    config.product_name = std::string(kProductName);
    config.version = std::string(kVersion);
    config.identifier = std::string(kIdentifier);
    config.windows = {main_window()};
    config.capabilities = {default_capability()};
    // The page's development server; only development builds load it.
    config.dev_url = "http://127.0.0.1:1420/";
    config.frontend_dist = "../dist";
    config.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/icon.icns", "icons/icon.ico"};
    config.updater = updater_config();
    config.properties = {
        .bundle_name = std::string(kProductName),
        .display_name = std::string(kProductName),
        .bundle_identifier = std::string(kIdentifier),
        .package_type = "APPL",
        .minimum_system_version = "11.0",
        .local_network_usage_description =
            "Sondrel kết nối tới thiết bị AIS/GPS trong mạng WiFi của tàu (NMEA qua TCP/UDP).",
    };

    context.assets = &embedded_assets();

    const auto icon = default_window_icon_rgba();
    context.default_window_icon = {kDefaultWindowIconSize, kDefaultWindowIconSize,
                                   std::vector<std::uint8_t>(icon.begin(), icon.end())};

    // The version text is a constant known to parse.
    context.package = {
        .name = std::string(kProductName),
        .version = parse_semantic_version(kVersion).value(),
        .authors = "",
        .description = "Halvoria Sondrel desktop app",
        .package_name = "halvoria-sondrel",
    };

    return context;
}

const WindowConfig* find_window_config(const AppConfig& config, std::string_view label) {
    for (const WindowConfig& window : config.windows) {
        if (window.options.label == label) return &window;
    }
    return nullptr;
}

}  // namespace sondrel
