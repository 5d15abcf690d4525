// Replacing a small file so that a power cut, common on a boat, leaves either
// the old content or the new one, never an empty or half-written file: the
// bytes go to a temporary file beside it, which is forced to the disk before
// it is renamed over the file, and the directory is forced after the rename.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace sondrel::links {

// Writes `bytes` to `temp_path` (created rw-rw-rw- less the umask, or
// emptied) and renames it over `path`. The error is the system's text. A
// failed step leaves the temporary file where it is.
Status replace_file_durably(const std::filesystem::path& path, const std::filesystem::path& temp_path,
                            std::string_view bytes);

// The whole content of a file, or the errno of the failure (ENOENT for a
// missing file).
struct FileRead {
    std::string bytes;
    int error = 0;
};
FileRead read_whole_file(const std::filesystem::path& path);

}  // namespace sondrel::links
