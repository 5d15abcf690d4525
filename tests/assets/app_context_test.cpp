// The application's constants as other parts rely on them: the window
// "main", the names and version, the updater key in minisign form, the
// default grant of built-in operations and the embedded icon.
#include <gtest/gtest.h>
#include <sodium.h>

#include <map>
#include <regex>

#include "lib/app_context.hpp"

namespace sondrel {
namespace {

TEST(AppContext, DescribesTheApplication) {
    const AppContext context = build_context();
    const AppConfig& config = context.config;
    EXPECT_EQ(config.product_name, "Halvoria Sondrel");
    EXPECT_EQ(config.version, SONDREL_VERSION);
    // The package version must read as the plain version 0.4.8, while config.version must equal
    // the build's SONDREL_VERSION.
    EXPECT_EQ(context.package.version, (SemanticVersion{0, 4, 8}));
    EXPECT_EQ(context.package.name, "Halvoria Sondrel");
    EXPECT_EQ(context.package.description, "Halvoria Sondrel desktop app");
    EXPECT_EQ(context.package.authors, "");
    EXPECT_FALSE(config.content_security_policy);
    EXPECT_EQ(config.frontend_dist, "../dist");

    // A reverse-domain name of 24 characters, also the bundle identifier.
    EXPECT_EQ(config.identifier.size(), 24u);
    // The identifier is a lowercase first label followed by at least two more dotted labels, all
    // within the 24 characters checked above.
    EXPECT_TRUE(std::regex_match(config.identifier, std::regex("[a-z]+(\\.[a-z0-9-]+){2,}")));
    EXPECT_EQ(config.properties.bundle_identifier, config.identifier);
    EXPECT_EQ(config.properties.minimum_system_version, "11.0");
    EXPECT_EQ(config.properties.package_type, "APPL");

    ASSERT_NE(context.assets, nullptr);
    // The embedded assets are searched by absolute path, so the window's "index.html" is served
    // from "/index.html".
    EXPECT_TRUE(lookup_asset(*context.assets, "/index.html"));
}

TEST(AppContext, HasTheOneWindowMain) {
    const AppContext context = build_context();
    ASSERT_EQ(context.config.windows.size(), 1u);
    const WindowConfig* window = find_window_config(context.config, "main");
    ASSERT_NE(window, nullptr);
    const webview::WindowOptions& options = window->options;
    EXPECT_TRUE(window->create_at_startup);
    EXPECT_EQ(options.title, "Halvoria Sondrel");
    EXPECT_EQ(options.url, "index.html");
    EXPECT_EQ(options.inner_width, 1440);
    EXPECT_EQ(options.inner_height, 900);
    EXPECT_EQ(options.min_width, 1100);
    EXPECT_EQ(options.min_height, 720);
    // Leaving these optionals unset means there is no maximum width and no fixed position.
    EXPECT_FALSE(options.max_width);
    EXPECT_FALSE(options.x);
    EXPECT_FALSE(options.center);
    EXPECT_TRUE(options.resizable && options.maximizable && options.minimizable && options.closable);
    EXPECT_FALSE(options.fullscreen || options.maximized);
    EXPECT_TRUE(options.visible && options.focused && options.decorations);
    EXPECT_TRUE(options.bridge);
    EXPECT_FALSE(options.always_on_top || window->transparent || window->zoom_hotkeys_enabled);
    // The lookup returns null for a label that has no window.
    EXPECT_EQ(find_window_config(context.config, "pay"), nullptr);
}

TEST(AppContext, UpdaterKeyIsAMinisignPublicKeyFile) {
    const std::string& pubkey = build_context().config.updater.pubkey;
    // The decoded file is 39 characters of comment prefix, a 16-digit hex id, a newline, 56 key
    // characters and a newline, which makes 113 bytes. Base64 of 113 bytes, padded, is
    // ceil(113/3)*4 = 152 characters.
    ASSERT_EQ(pubkey.size(), 152u);
    ASSERT_EQ(sodium_init() >= 0, true);
    // The buffer is sized to the base64 length, which is always more than the decoded size. It is
    // then cut to file_size.
    std::string file(pubkey.size(), '\0');
    std::size_t file_size = 0;
    ASSERT_EQ(sodium_base642bin(reinterpret_cast<unsigned char*>(file.data()), file.size(), pubkey.data(),
                                pubkey.size(), nullptr, &file_size, nullptr,
                                sodium_base64_VARIANT_ORIGINAL),
              0);
    file.resize(file_size);

    std::smatch lines;
    ASSERT_TRUE(std::regex_match(file, lines,
                                 std::regex("untrusted comment: minisign public key ([0-9A-F]{16})\n"
                                            "([A-Za-z0-9+/=]{56})\n")))
        << file;
    const std::string key_line = lines[2];
    // The 56 key characters decode to exactly 42 bytes (56/4*3). That is the 2 bytes 'E' and 'd',
    // the 8 id bytes and 32 bytes that are left unchecked.
    unsigned char key[42];
    std::size_t key_size = 0;
    ASSERT_EQ(sodium_base642bin(key, sizeof key, key_line.data(), key_line.size(), nullptr, &key_size,
                                nullptr, sodium_base64_VARIANT_ORIGINAL),
              0);
    ASSERT_EQ(key_size, 42u);
    EXPECT_EQ(key[0], 'E');
    EXPECT_EQ(key[1], 'd');
    // The comment names the key id (8 bytes, little-endian) in hex.
    char id[17];
    // The id bytes are printed from key[9] down to key[2]. For example, bytes 01 02 03 04 05 06 07
    // 08 at positions 2 to 9 print as "0807060504030201".
    std::snprintf(id, sizeof id, "%02X%02X%02X%02X%02X%02X%02X%02X", key[9], key[8], key[7], key[6],
                  key[5], key[4], key[3], key[2]);
    EXPECT_EQ(lines[1].str(), id);
}

TEST(AppContext, DefaultGrantAllowsReadsAndTheMaximizeToggleToMainOnly) {
    const AppContext context = build_context();
    ASSERT_EQ(context.config.capabilities.size(), 1u);
    const Capability& capability = context.config.capabilities[0];
    const webview::Capability& grant = capability.grant;
    EXPECT_EQ(grant.identifier, "default");
    EXPECT_EQ(grant.windows, std::vector<std::string>{"main"});
    EXPECT_EQ(capability.permission_sets.size(), 9u);

    std::map<std::string, int> per_module;
    for (const auto& operation : grant.allowed_commands) {
        ASSERT_TRUE(operation.starts_with("core:")) << operation;
        // The module is the text between the five-character "core:" prefix and '|'. For example,
        // "core:window|show" counts under "window".
        per_module[operation.substr(5, operation.find('|') - 5)]++;
    }
    const std::map<std::string, int> expected = {{"app", 8},   {"event", 4},     {"image", 5},
                                                 {"menu", 22}, {"path", 8},      {"resources", 1},
                                                 {"tray", 12}, {"webview", 4},   {"window", 28}};
    EXPECT_EQ(per_module, expected);
    // This total is the sum of the map above: 8+4+5+22+8+1+12+4+28 = 92.
    EXPECT_EQ(grant.allowed_commands.size(), 92u);

    // The check the webview layer runs on every built-in call.
    const std::vector<webview::Capability> grants{grant};
    for (const char* used : {"core:app|name", "core:app|version", "core:event|listen",
                             "core:event|unlisten", "core:window|toggle_maximize"}) {
        EXPECT_TRUE(webview::builtin_allowed(grants, used, "main")) << used;
        // The same grant refuses every one of these for a window other than "main".
        EXPECT_FALSE(webview::builtin_allowed(grants, used, "pay")) << used;
    }
    // Nothing that moves, resizes, shows, hides or closes a window, nothing
    // of the updater.
    for (const char* refused :
         {"core:window|set_position", "core:window|set_size", "core:window|show", "core:window|hide",
          "core:window|close", "core:window|maximize", "updater|check", "core:app|name ",
          "core:APP|name", "spots_list"}) {
        // The trailing space in "core:app|name " and the upper case in "core:APP|name" show that
        // names must match exactly. "spots_list" and "updater|check" have no "core:" entry at all.
        EXPECT_FALSE(webview::builtin_allowed(grants, refused, "main")) << refused;
    }
}

TEST(AppContext, DefaultWindowIconIs32By32Rgba) {
    const RgbaIcon& icon = build_context().default_window_icon;
    EXPECT_EQ(icon.width, 32u);
    EXPECT_EQ(icon.height, 32u);
    // 32 by 32 pixels at 4 bytes each is 4096 bytes.
    ASSERT_EQ(icon.rgba.size(), 4096u);
    // Transparent corners, an opaque centre: something is drawn.
    EXPECT_EQ(icon.rgba[3], 0);
    // Byte 3 is the alpha of the top-left pixel. The centre pixel (16,16) has its alpha at
    // (16*32+16)*4+3 = 2115.
    EXPECT_EQ(icon.rgba[(16 * 32 + 16) * 4 + 3], 255);
}

TEST(SemanticVersion, ParsesOnlyPlainVersions) {
    EXPECT_EQ(parse_semantic_version("0.4.8"), (SemanticVersion{0, 4, 8}));
    EXPECT_EQ(parse_semantic_version("10.20.30"), (SemanticVersion{10, 20, 30}));
    // The parser refuses an empty string, two or four parts, a prefix or trailing space, a leading
    // zero, a sign, an empty part and letters.
    for (const char* bad : {"", "0.4", "0.4.8.1", "v0.4.8", "0.04.8", "0.4.x", "0.4.8 ", "-1.0.0", "0..8"}) {
        EXPECT_FALSE(parse_semantic_version(bad)) << bad;
    }
    // The parts compare as numbers, so 0.4.8 sorts before 0.4.10 even though "10" < "8" as text.
    EXPECT_LT(*parse_semantic_version("0.4.8"), *parse_semantic_version("0.4.10"));
}

}  // namespace
}  // namespace sondrel
