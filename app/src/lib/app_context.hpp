// Everything the application shell needs to start that does not come from
// code: names and version, the one window "main", access control for the
// page's calls into the shell's own built-ins, the updater's settings, the
// embedded page and the default window icon.
//
// build_context() assembles it from constants once at start-up; afterwards
// it is read-only and may be read from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/asset_map.hpp"
#include "webview/access_control.hpp"
#include "webview/window_options.hpp"

namespace sondrel {

// One window of the application: how it is created (the webview's options,
// sizes in logical pixels) and the settings of the application's
// configuration that this platform's window has no use for, kept as data.
struct WindowConfig {
    webview::WindowOptions options;
    bool create_at_startup = true;
    bool shadow = true;
    bool transparent = false;
    bool content_protected = false;
    // Unset: follows the system.
    std::optional<std::string> theme;
    bool drag_drop_enabled = true;
    bool zoom_hotkeys_enabled = false;
    bool browser_extensions_enabled = false;
    bool incognito = false;
    bool javascript_enabled = true;
    bool link_previews_enabled = true;
    bool form_autofill_enabled = true;
    std::optional<std::string> proxy_url;
    std::optional<std::string> data_directory;
};

// Grants a window (by label pattern) a set of the shell's built-in
// operations, named "core:{module}|{operation}"; the webview layer enforces
// the grant. The program's own commands are outside this control.
struct Capability {
    webview::Capability grant;
    std::vector<std::string> permission_sets;  // what the grant was resolved from
};

struct UpdaterConfig {
    // Base64 of a minisign public-key file; every update is verified with it.
    std::string pubkey;
    // Installer mode on Windows builds; kept for the record.
    std::string windows_install_mode = "passive";
};

// The values a desktop system reads about the application without running
// it. macOS reads them from a property list inside the executable; this
// platform has none, so they are kept here with the rest of the configuration.
struct ApplicationProperties {
    std::string bundle_name;
    std::string display_name;
    std::string bundle_identifier;
    std::string package_type;
    std::string minimum_system_version;
    std::string local_network_usage_description;
};

struct AppConfig {
    std::string product_name;
    std::string version;
    std::string identifier;
    std::vector<WindowConfig> windows;
    std::optional<std::string> content_security_policy;  // none
    std::optional<std::string> dev_content_security_policy;  // none
    // One entry, "default", resolved to the operations it grants.
    std::vector<Capability> capabilities;
    std::string dev_url;
    std::string frontend_dist;
    std::vector<std::string> bundle_icons;
    UpdaterConfig updater;
    ApplicationProperties properties;
};

struct SemanticVersion {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    friend auto operator<=>(const SemanticVersion&, const SemanticVersion&) = default;
};

// Parses "MAJOR.MINOR.PATCH" (digits only, no leading zeros but "0").
std::optional<SemanticVersion> parse_semantic_version(std::string_view text);

struct PackageInfo {
    std::string name;
    SemanticVersion version;
    std::string authors;
    std::string description;
    std::string package_name;  // fixed identifier of the build
};

// A raw image, RGBA with 8 bits per channel, rows top to bottom.
struct RgbaIcon {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
};

struct AppContext {
    AppConfig config;
    const AssetMap* assets = nullptr;  // the embedded page; lives for the process
    RgbaIcon default_window_icon;
    PackageInfo package;
};

AppContext build_context();

// The updater's part of the configuration; start-up hands it to the
// updater before the context is built.
UpdaterConfig updater_config();

// The configuration of the window with this label, or null.
const WindowConfig* find_window_config(const AppConfig& config, std::string_view label);

}  // namespace sondrel
