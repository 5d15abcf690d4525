// The application folder ("bundle") that an update replaces.
//
// Only a folder the packaging laid out is ever replaced: it carries a
// marker file naming the application. The folder the program happens to run
// from is not enough (a build tree or /usr/local/bin holds other things, and
// swapping it away would delete them). The release archive holds one top
// folder carrying the same marker; it is unpacked beside the bundle, the two
// are exchanged in one atomic rename, and the old one is removed. A bundle
// the user cannot write is an error: no further rights are asked for.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace sondrel::updater {

// The marker file's name inside a bundle; it holds the application
// identifier on its first line.
inline constexpr std::string_view kBundleMarkerName = "halvoria-sondrel.bundle";

// What the marker holds: the application identifier and a line end.
std::string bundle_marker_text();

// Ok when `folder` carries the application's marker.
Status check_bundle_marker(const std::filesystem::path& folder);

// The bundle of a program: the program's folder when it is marked, else
// an error that says updates need an installed application folder.
Result<std::filesystem::path> bundle_of_program(const std::filesystem::path& program);

// Replaces `bundle` by the top folder of `archive` (a gzip tar). On any
// failure the bundle is left as it was.
Status replace_bundle(const std::filesystem::path& bundle, std::string_view archive);

}  // namespace sondrel::updater
