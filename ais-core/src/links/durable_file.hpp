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

// Forces what was written to an open file to the disk, as fsync(2) does:
// 0, or -1 with errno set. A test hands in one that fails.
using SyncToDisk = int (*)(int fd);

// fsync(2) itself.
int fsync_to_disk(int fd);

// Writes `bytes` to `temp_path` (created rw-rw-rw- less the umask, or
// emptied), forces them to the disk through `sync_file` and renames the
// file over `path`. The error is the system's text. A failed step leaves
// the temporary file where it is, and `path` as it was.
Status replace_file_durably(const std::filesystem::path& path, const std::filesystem::path& temp_path,
                            std::string_view bytes, SyncToDisk sync_file = fsync_to_disk);

// The whole content of a file, or the errno of the failure (ENOENT for a
// missing file).
struct FileRead {
    std::string bytes;
    int error = 0;
};
FileRead read_whole_file(const std::filesystem::path& path);

}  // namespace sondrel::links
