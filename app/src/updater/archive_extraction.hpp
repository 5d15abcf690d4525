// Unpacks a release archive (a gzip-compressed tar holding one top folder,
// the new application folder) into a staging folder.
//
// The archive is signed, but extraction still refuses anything that could
// write outside the staging folder or plant something other than plain
// files there: absolute paths, ".." components, symbolic links whose target
// leaves the top folder, hard links to anything outside it, and device,
// FIFO and socket entries. Set-user-id and set-group-id bits are dropped.
// On a refusal the caller removes the staging folder, so nothing of a
// refused archive is ever installed.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace sondrel::updater {

// Extracts `archive` into `staging` (an existing, empty folder) and answers
// the name of the archive's one top folder. The paths of the archive are
// checked here; the writer is given only absolute paths under `staging`.
Result<std::string> extract_release_archive(std::string_view archive, const std::filesystem::path& staging);

}  // namespace sondrel::updater
