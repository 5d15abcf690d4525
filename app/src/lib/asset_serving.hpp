// Answers the window's requests for the page's files on the application's
// own origin "sondrel://localhost".
//
// The page is a single-page application: any path that names no file (an
// in-page route such as /settings, but also a missing script) is answered
// with the entry document, and a path may omit ".html" or name a folder with
// an index. Each request decompresses its file again and shares nothing, so
// this runs off the main thread, several requests at once.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/asset_map.hpp"

namespace sondrel {

// Scheme and host of the page's origin; the window loads
// "sondrel://localhost/index.html".
inline constexpr std::string_view kAppScheme = "sondrel";
inline constexpr std::string_view kAppOrigin = "sondrel://localhost";

struct ServedAsset {
    std::vector<std::uint8_t> body;
    std::string content_type;
};

// The file served for a full request address, or nothing when not even the
// entry document can be produced.
std::optional<ServedAsset> serve_asset_request(const AssetMap& assets, std::string_view uri);

// The path the serving rules look up for a request address: without query,
// fragment, origin and one trailing "/", percent-decoded, without its
// leading "/"; "index.html" for an empty path.
std::string asset_request_path(std::string_view uri);

// The content type of a file: from its bytes' signature, else from the
// extension of `path`; "application/octet-stream" when neither tells.
std::string asset_content_type(std::span<const std::uint8_t> body, std::string_view path);

}  // namespace sondrel
