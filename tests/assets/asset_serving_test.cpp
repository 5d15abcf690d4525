// The serving rules of the page's origin, as a table of request addresses
// over a small page that includes spoilt streams (which count as missing).
#include <gtest/gtest.h>

#include "lib/asset_serving.hpp"
#include "test_asset_map.hpp"

namespace sondrel {
namespace {

using testing::as_text;
using testing::TestAssetMap;

const std::string kEntryDocument = "<!DOCTYPE html><html><body>entry</body></html>";
const std::string kFont = std::string("OTTO\0\x0b\0\x80", 8) + "font tables";

TestAssetMap sample_page() {
    TestAssetMap files;
    files.add("/index.html", kEntryDocument)
        .add("/assets/app.js", "export const app = 1;")
        .add("/assets/style.css", "body { margin: 0 }")
        .add("/fonts/Harbor Sans Bold.otf", kFont)
        .add("/about.html", "<!DOCTYPE html><p>about</p>")
        .add("/docs/index.html", "<!DOCTYPE html><p>docs</p>")
        .add("/help.html", "<!DOCTYPE html><p>help</p>")
        .add("/images/logo.bin", "\x89PNG\r\n\x1a\n....")
        .add("/notes.md", "# Notes")
        // Spoilt streams: the first has no valid fallback of its own, the
        // second is followed by "/help.html" in the lookup order.
        .add_raw("/assets/broken.js", {0x1b, 0xff, 0xff, 0xff, 0x00})
        .add_raw("/help", {0x0b, 0x02, 0x80, 0x42});
    return files;
}

TEST(AssetServing, FollowsTheServingRules) {
    struct Case {
        const char* uri;
        std::string body;
        const char* content_type;
    };
    const std::vector<Case> cases = {
        // The root and the empty path serve the entry document.
        {"sondrel://localhost/", kEntryDocument, "text/html"},
        {"sondrel://localhost", kEntryDocument, "text/html"},
        {"sondrel://localhost/index.html", kEntryDocument, "text/html"},
        {"sondrel://localhost/index.html/", kEntryDocument, "text/html"},
        // In-page routes and missing files fall back to the entry document,
        // whose own signature names its type even under a ".js" path.
        {"sondrel://localhost/settings", kEntryDocument, "text/html"},
        {"sondrel://localhost/assets/missing.js", kEntryDocument, "text/html"},
        // Files by path; query and fragment change nothing.
        {"sondrel://localhost/assets/app.js", "export const app = 1;", "text/javascript"},
        {"sondrel://localhost/assets/app.js?v=3#top", "export const app = 1;", "text/javascript"},
        {"sondrel://localhost/assets/app.js#part?x=1", "export const app = 1;", "text/javascript"},
        {"sondrel://localhost/assets/style.css/", "body { margin: 0 }", "text/css"},
        {"sondrel://localhost/?view=map", kEntryDocument, "text/html"},
        // A percent-encoded space in a font name.
        {"sondrel://localhost/fonts/Harbor%20Sans%20Bold.otf", kFont, "font/otf"},
        // ".html" and "/index.html" are tried after the path itself.
        {"sondrel://localhost/about", "<!DOCTYPE html><p>about</p>", "text/html"},
        {"sondrel://localhost/docs", "<!DOCTYPE html><p>docs</p>", "text/html"},
        {"sondrel://localhost/docs/", "<!DOCTYPE html><p>docs</p>", "text/html"},
        // A stream that does not decode is missing: serving goes on.
        {"sondrel://localhost/assets/broken.js", kEntryDocument, "text/html"},
        {"sondrel://localhost/help", "<!DOCTYPE html><p>help</p>", "text/html"},
        // Type from the signature before the extension, else the extension.
        {"sondrel://localhost/images/logo.bin", "\x89PNG\r\n\x1a\n....", "image/png"},
        {"sondrel://localhost/notes.md", "# Notes", "text/markdown"},
        // Any other origin yields the empty path.
        {"https://example.com/assets/app.js", kEntryDocument, "text/html"},
        {"sondrel://localhost.example/assets/app.js", kEntryDocument, "text/html"},
        {"sondrel://localhost:8080/assets/app.js", kEntryDocument, "text/html"},
    };
    const TestAssetMap files = sample_page();
    const AssetMap assets = files.map();
    for (const auto& c : cases) {
        const auto served = serve_asset_request(assets, c.uri);
        ASSERT_TRUE(served) << c.uri;
        EXPECT_EQ(as_text(served->body), c.body) << c.uri;
        EXPECT_EQ(served->content_type, c.content_type) << c.uri;
    }
}

TEST(AssetServing, RequestPathIsCutDecodedAndStripped) {
    struct Case {
        const char* uri;
        const char* path;
    };
    const std::vector<Case> cases = {
        {"sondrel://localhost/", "index.html"},
        {"sondrel://localhost", "index.html"},
        {"sondrel://localhost//", ""},  // one "/" removed, the next is the leading one
        {"sondrel://localhost/a/b/?q#f", "a/b"},
        {"sondrel://localhost/fonts/Harbor%20Sans%20Bold.otf", "fonts/Harbor Sans Bold.otf"},
        {"sondrel://localhost/caf%C3%A9", "caf\xc3\xa9"},
        {"sondrel://localhost/bad%FFbyte", "bad\xef\xbf\xbd" "byte"},  // replaced by U+FFFD
        {"sondrel://localhost/half%2", "half%2"},                       // not an escape
        {"sondrel://localhost/odd%zz", "odd%zz"},
        {"sondrel://localhost/%2F", "/"},  // decoded after the trailing "/" is looked at
        {"file:///etc/passwd", "index.html"},
    };
    for (const auto& c : cases) EXPECT_EQ(asset_request_path(c.uri), c.path) << c.uri;
}

TEST(AssetServing, FailsOnlyWhenTheEntryDocumentIsMissingToo) {
    TestAssetMap without_entry;
    without_entry.add("/assets/app.js", "1");
    EXPECT_FALSE(serve_asset_request(without_entry.map(), "sondrel://localhost/settings"));
    EXPECT_TRUE(serve_asset_request(without_entry.map(), "sondrel://localhost/assets/app.js"));

    TestAssetMap spoilt_entry;
    spoilt_entry.add_raw("/index.html", {0xff, 0xff});
    EXPECT_FALSE(serve_asset_request(spoilt_entry.map(), "sondrel://localhost/"));
}

TEST(AssetServing, ContentTypeFallsBackToTheExtensionThenToBytes) {
    auto bytes = [](std::string_view text) {
        return std::vector<std::uint8_t>(text.begin(), text.end());
    };
    EXPECT_EQ(asset_content_type(bytes("plain"), "data/maritime/eez.geojson"), "application/geo+json");
    EXPECT_EQ(asset_content_type(bytes("plain"), "assets/glyphs/0-255.PBF"), "application/x-protobuf");
    EXPECT_EQ(asset_content_type(bytes("plain"), "LICENSE"), "application/octet-stream");
    EXPECT_EQ(asset_content_type(bytes("plain"), "dir.v2/file"), "application/octet-stream");
    EXPECT_EQ(asset_content_type(bytes(std::string_view("RIFF\x10\0\0\0WEBPVP8 ", 16)), "x.png"), "image/webp");
    EXPECT_EQ(asset_content_type(bytes(" \n<html lang=\"vi\">"), "page"), "text/html");
    EXPECT_EQ(asset_content_type(bytes("<Harbor>"), "a.svg"), "image/svg+xml");
}

}  // namespace
}  // namespace sondrel

namespace sondrel {
namespace {

// The page built into the program, served as the window asks for it.
TEST(AssetServing, ServesTheEmbeddedPage) {
    const AssetMap& assets = embedded_assets();
    struct Case {
        const char* uri;
        const char* key;
        const char* content_type;
    };
    const std::vector<Case> cases = {
        {"sondrel://localhost/", "/index.html", "text/html"},
        {"sondrel://localhost/index.html", "/index.html", "text/html"},
        {"sondrel://localhost/js/main.mjs", "/js/main.mjs", "text/javascript"},
        {"sondrel://localhost/vendor/leaflet/leaflet.js", "/vendor/leaflet/leaflet.js", "text/javascript"},
        {"sondrel://localhost/land/land-9.bin", "/land/land-9.bin", "application/octet-stream"},
        {"sondrel://localhost/app.css?v=1", "/app.css", "text/css"},
        {"sondrel://localhost/fonts/DejaVu%20Sans%20Bold.ttf", "/fonts/DejaVu Sans Bold.ttf", "font/ttf"},
        {"sondrel://localhost/ais/links", "/index.html", "text/html"},
    };
    for (const auto& c : cases) {
        const auto served = serve_asset_request(assets, c.uri);
        ASSERT_TRUE(served) << c.uri;
        EXPECT_EQ(served->body, lookup_asset(assets, c.key).value()) << c.uri;
        EXPECT_EQ(served->content_type, c.content_type) << c.uri;
    }
}

}  // namespace
}  // namespace sondrel
