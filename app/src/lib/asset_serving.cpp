// The serving rules of the page's origin (see asset_serving.hpp).
#include "lib/asset_serving.hpp"

#include <array>
#include <cctype>
#include <utility>

#include "text/percent_escapes.hpp"
#include "text/unicode_text.hpp"

namespace sondrel {
namespace {

// A body shorter than the signature never matches, so the loop never reads past the body's end.
bool starts_with_bytes(std::span<const std::uint8_t> body, std::string_view signature) {
    if (body.size() < signature.size()) return false;
    for (std::size_t i = 0; i < signature.size(); ++i) {
        if (body[i] != static_cast<std::uint8_t>(signature[i])) return false;
    }
    return true;
}

// The tags that mark a document as HTML, as browsers sniff them: after
// leading white space, case-insensitive, ended by a space or ">".
bool looks_like_html(std::span<const std::uint8_t> body) {
    // The tags are kept in upper case because each body byte is upper-cased before comparison.
    static constexpr std::array<std::string_view, 17> kTags = {
        "<!DOCTYPE HTML", "<HTML", "<HEAD", "<SCRIPT", "<IFRAME", "<H1", "<DIV", "<FONT",
        "<TABLE", "<A", "<STYLE", "<TITLE", "<B", "<BODY", "<BR", "<P", "<!--"};
    std::size_t start = 0;
    while (start < body.size() &&
           (body[start] == ' ' || body[start] == '\t' || body[start] == '\n' ||
            body[start] == '\f' || body[start] == '\r')) {
        ++start;
    }
    for (std::string_view tag : kTags) {
        // The `<=` ensures one byte follows the tag, so the terminator can be read. For the body
        // "<html>", 6 - 5 = 1 leaves room for ">"; a body that is exactly "<html" is skipped.
        if (body.size() - start <= tag.size()) continue;
        bool matches = true;
        for (std::size_t i = 0; i < tag.size() && matches; ++i) {
            // Case-insensitive: "<Html " matches "<HTML" because each body byte is upper-cased.
            matches = std::toupper(body[start + i]) == static_cast<unsigned char>(tag[i]);
        }
        if (!matches) continue;
        // The terminator keeps short tags from matching longer ones: "<Ab" does not count as "<A".
        const std::uint8_t end = body[start + tag.size()];
        if (end == ' ' || end == '>') return true;
    }
    return false;
}

const char* sniff_content_type(std::span<const std::uint8_t> body) {
    using namespace std::string_view_literals;
    struct Signature {
        std::string_view bytes;
        const char* type;
    };
    // The signatures are tried in list order and the first matching prefix wins.
    static constexpr std::array<Signature, 19> kSignatures = {{
        {"\x89PNG\r\n\x1a\n"sv, "image/png"},
        {"\xff\xd8\xff"sv, "image/jpeg"},
        {"GIF87a"sv, "image/gif"},
        {"GIF89a"sv, "image/gif"},
        {"\x00\x00\x01\x00"sv, "image/x-icon"},
        {"\x00\x00\x02\x00"sv, "image/x-icon"},
        {"BM"sv, "image/bmp"},
        {"wOFF"sv, "font/woff"},
        {"wOF2"sv, "font/woff2"},
        {"OTTO"sv, "font/otf"},
        {"\x00\x01\x00\x00"sv, "font/ttf"},
        {"ttcf"sv, "font/collection"},
        {"%PDF-"sv, "application/pdf"},
        {"\x1f\x8b\x08"sv, "application/gzip"},
        {"PK\x03\x04"sv, "application/zip"},
        {"\x00" "asm"sv, "application/wasm"},
        {"OggS\x00"sv, "audio/ogg"},
        {"ID3"sv, "audio/mpeg"},
        {"\x1a\x45\xdf\xa3"sv, "video/webm"},
    }};
    for (const auto& signature : kSignatures) {
        if (starts_with_bytes(body, signature.bytes)) return signature.type;
    }
    // RIFF files name their kind at bytes 8 to 11, so at least 12 bytes are needed. A RIFF file of
    // any other kind falls through to the HTML test.
    if (starts_with_bytes(body, "RIFF") && body.size() >= 12) {
        const auto kind = body.subspan(8, 4);
        if (starts_with_bytes(kind, "WEBP")) return "image/webp";
        if (starts_with_bytes(kind, "WAVE")) return "audio/wav";
    }
    // The HTML test comes last, so any binary signature takes precedence over it.
    if (looks_like_html(body)) return "text/html";
    return nullptr;
}

// Only the last path segment is searched for a dot, so "v1.2/readme" has no extension. The
// extension is lower-cased: "LOGO.PNG" gives image/png, while "a.tar.gz" gives nothing because
// "gz" is not in the table.
const char* content_type_for_extension(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return nullptr;
    std::string extension(name.substr(dot + 1));
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    static constexpr std::array<std::pair<std::string_view, const char*>, 24> kTypes = {{
        {"html", "text/html"},       {"htm", "text/html"},
        {"js", "text/javascript"},   {"mjs", "text/javascript"},
        {"css", "text/css"},         {"json", "application/json"},
        {"map", "application/json"}, {"geojson", "application/geo+json"},
        {"svg", "image/svg+xml"},    {"png", "image/png"},
        {"jpg", "image/jpeg"},       {"jpeg", "image/jpeg"},
        {"gif", "image/gif"},        {"webp", "image/webp"},
        {"ico", "image/x-icon"},     {"woff", "font/woff"},
        {"woff2", "font/woff2"},     {"ttf", "font/ttf"},
        {"otf", "font/otf"},         {"txt", "text/plain"},
        {"md", "text/markdown"},     {"pbf", "application/x-protobuf"},
        {"wasm", "application/wasm"}, {"xml", "application/xml"},
    }};
    for (const auto& [known, type] : kTypes) {
        if (extension == known) return type;
    }
    return nullptr;
}

}  // namespace

std::string asset_request_path(std::string_view uri) {
    // The query and fragment are cut first, so a "?" or "#" never reaches the path.
    uri = uri.substr(0, uri.find_first_of("?#"));
    std::string_view path;
    // An address on another origin leaves the path empty, so it is treated as the entry document.
    if (uri.starts_with(kAppOrigin)) {
        const std::string_view rest = uri.substr(kAppOrigin.size());
        // "sondrel://localhost.example/" is another origin, not a path.
        if (rest.empty() || rest.front() == '/') path = rest;
    }
    if (path.ends_with('/')) path.remove_suffix(1);
    // Bytes that do not form UTF-8 become U+FFFD.
    std::string decoded = utf8_lossy(percent_decoded(path));
    if (decoded.empty()) return "index.html";
    return decoded.substr(1);
}

// Sniffing comes before the extension: "app.js" matches no signature and gets text/javascript,
// while a ".bin" file starting with a PNG signature is image/png.
std::string asset_content_type(std::span<const std::uint8_t> body, std::string_view path) {
    if (const char* type = sniff_content_type(body)) return type;
    if (const char* type = content_type_for_extension(path)) return type;
    return "application/octet-stream";
}

std::optional<ServedAsset> serve_asset_request(const AssetMap& assets, std::string_view uri) {
    const std::string path = asset_request_path(uri);
    // The candidates run from most to least specific. For "settings" the order is "/settings",
    // "/settings.html", "/settings/index.html", then the entry document.
    const std::string candidates[] = {"/" + path, "/" + path + ".html", "/" + path + "/index.html",
                                      "/index.html"};
    for (const std::string& key : candidates) {
        // A stream that does not decode counts as missing, so the next candidate is tried.
        if (auto body = lookup_asset(assets, key)) {
            ServedAsset served;
            served.content_type = asset_content_type(*body, path);
            served.body = std::move(*body);
            return served;
        }
    }
    // Nothing is returned only when "/index.html" is itself absent or does not decode.
    return std::nullopt;
}

}  // namespace sondrel
