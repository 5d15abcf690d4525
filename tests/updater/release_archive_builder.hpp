// Builds gzip tar archives in memory, entry by entry, with libarchive's
// writer, so that tests can make the archives a hostile or broken release
// would carry (absolute paths, "..", outward links, device files).
#pragma once

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace sondrel::testing {

// One archive member. content is used only for file entries, link_target only for symlink and
// hardlink entries, and mode sets the permission bits.
struct ArchiveEntry {
    enum class Kind { file, folder, symlink, hardlink, char_device, fifo };
    Kind kind = Kind::file;
    std::string path;
    std::string content;      // files
    std::string link_target;  // links
    unsigned mode = 0644;
};

inline ArchiveEntry file_entry(std::string path, std::string content, unsigned mode = 0644) {
    return {ArchiveEntry::Kind::file, std::move(path), std::move(content), {}, mode};
}
inline ArchiveEntry folder_entry(std::string path) {
    // Folders always get mode 0755.
    return {ArchiveEntry::Kind::folder, std::move(path), {}, {}, 0755};
}
inline ArchiveEntry link_entry(ArchiveEntry::Kind kind, std::string path, std::string target) {
    // Links get mode 0777. The same helper makes both symlinks and hardlinks, depending on kind.
    return {kind, std::move(path), {}, std::move(target), 0777};
}

inline std::string build_tar_gz(const std::vector<ArchiveEntry>& entries) {
    archive* writer = archive_write_new();
    // Restricted pax writes plain ustar headers and adds pax extensions only for entries that need
    // them, such as long paths.
    archive_write_set_format_pax_restricted(writer);
    archive_write_add_filter_gzip(writer);
    // The output buffer is fixed at 16 MiB, so the compressed archive must fit in it. `used`
    // receives the number of bytes actually written.
    std::string output(16 * 1024 * 1024, '\0');
    std::size_t used = 0;
    if (archive_write_open_memory(writer, output.data(), output.size(), &used) != ARCHIVE_OK) {
        throw std::runtime_error("archive_write_open_memory failed");
    }
    for (const auto& item : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, item.path.c_str());
        archive_entry_set_perm(entry, item.mode);
        switch (item.kind) {
            case ArchiveEntry::Kind::file:
                archive_entry_set_filetype(entry, AE_IFREG);
                // Only regular files declare a size. The data written after the header must match
                // it.
                archive_entry_set_size(entry, static_cast<la_int64_t>(item.content.size()));
                break;
            case ArchiveEntry::Kind::folder:
                archive_entry_set_filetype(entry, AE_IFDIR);
                break;
            case ArchiveEntry::Kind::symlink:
                archive_entry_set_filetype(entry, AE_IFLNK);
                archive_entry_set_symlink(entry, item.link_target.c_str());
                break;
            case ArchiveEntry::Kind::hardlink:
                // A hardlink is typed as a regular file with a link target and no size, so it
                // carries no data.
                archive_entry_set_filetype(entry, AE_IFREG);
                archive_entry_set_hardlink(entry, item.link_target.c_str());
                break;
            case ArchiveEntry::Kind::char_device:
                archive_entry_set_filetype(entry, AE_IFCHR);
                archive_entry_set_rdev(entry, makedev(1, 3));
                break;
            case ArchiveEntry::Kind::fifo:
                archive_entry_set_filetype(entry, AE_IFIFO);
                break;
        }
        // A header the writer refuses throws, so a test never receives an archive with a member
        // silently missing.
        if (archive_write_header(writer, entry) != ARCHIVE_OK) throw std::runtime_error("archive_write_header failed");
        // Entries without content write no data, which covers folders, links, devices and fifos.
        if (!item.content.empty()) archive_write_data(writer, item.content.data(), item.content.size());
        archive_entry_free(entry);
    }
    // Closing flushes the gzip trailer into the buffer before `used` is read.
    archive_write_close(writer);
    archive_write_free(writer);
    // Trims the 16 MiB buffer down to the bytes actually written.
    output.resize(used);
    return output;
}

}  // namespace sondrel::testing
