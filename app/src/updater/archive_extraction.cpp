/*
 * Unpacks a gzip-compressed tar held in memory into a staging folder with libarchive, checking
 * each entry before the disk writer sees it. Each entry path is split into components, must begin
 * with the same first component as the first entry, and is rewritten as an absolute path under the
 * staging folder's canonical path. Hard links, symbolic links and entry types are checked before
 * anything is written. Data is copied between writing an entry's header and finishing it, and the
 * result is the name of the top folder.
 */
#include "updater/archive_extraction.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <memory>
#include <optional>
#include <vector>

namespace sondrel::updater {
namespace {

struct ReaderFree {
    void operator()(archive* handle) const { archive_read_free(handle); }
};
struct WriterFree {
    void operator()(archive* handle) const { archive_write_free(handle); }
};
using ArchiveReader = std::unique_ptr<archive, ReaderFree>;
using ArchiveWriter = std::unique_ptr<archive, WriterFree>;

// libarchive may hold no message for a handle; the fixed text keeps a null pointer from reaching
// std::string.
std::string archive_error_text(archive* handle) {
    const char* text = archive_error_string(handle);
    return text != nullptr ? text : "unknown error";
}

Error refused(std::string_view path, std::string_view why) {
    return Error{"the update archive is refused: " + std::string(path) + " " + std::string(why)};
}

// The components of a path inside the archive, without "" and "."; none
// when the path is absolute or climbs with "..".
std::optional<std::vector<std::string>> archive_path_components(std::string_view path) {
    if (path.starts_with('/')) return std::nullopt;
    std::vector<std::string> components;
    std::size_t start = 0;
    // The loop runs while start <= size so that the part after the last slash is read; empty parts
    // and "." are dropped. Example: "app/./bin//x/" gives [app, bin, x], and "app/../x" is refused
    // whole even though it would end inside.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view part = path.substr(start, end - start);
        if (part == "..") return std::nullopt;
        if (!part.empty() && part != ".") components.emplace_back(part);
        start = end + 1;
    }
    return components;
}

// True when a symbolic link at `link_components` whose target is `target`
// points inside the top folder (the first component).
bool link_stays_inside(const std::vector<std::string>& link_components, std::string_view target) {
    if (target.empty() || target.starts_with('/')) return false;
    // Relative targets resolve from the link's own folder, so the link's last component is
    // dropped. Example: for app/bin/tool, "../lib/x" goes from [app, bin] to [app] to [app, lib,
    // x] and stays inside; "../../x" would pop the top folder and is refused.
    std::vector<std::string> resolved(link_components.begin(), link_components.end() - 1);
    std::size_t start = 0;
    while (start <= target.size()) {
        std::size_t end = target.find('/', start);
        if (end == std::string_view::npos) end = target.size();
        const std::string_view part = target.substr(start, end - start);
        if (part == "..") {
            // Climbing out of the top folder itself leaves the tree.
            if (resolved.size() <= 1) return false;
            resolved.pop_back();
        } else if (!part.empty() && part != ".") {
            resolved.emplace_back(part);
        }
        start = end + 1;
    }
    return !resolved.empty();
}

std::filesystem::path join(const std::filesystem::path& base, const std::vector<std::string>& components) {
    std::filesystem::path path = base;
    for (const auto& component : components) path /= component;
    return path;
}

// Each block carries its offset, so holes in sparse entries land in their place. Only statuses
// below ARCHIVE_WARN stop the copy; warnings pass.
Status copy_entry_data(archive* reader, archive* writer) {
    for (;;) {
        const void* block = nullptr;
        std::size_t size = 0;
        la_int64_t offset = 0;
        const int status = archive_read_data_block(reader, &block, &size, &offset);
        if (status == ARCHIVE_EOF) return {};
        if (status < ARCHIVE_WARN) return Error{"the update archive cannot be read: " + archive_error_text(reader)};
        if (archive_write_data_block(writer, block, size, offset) < ARCHIVE_WARN) {
            return Error{"the update cannot be written: " + archive_error_text(writer)};
        }
    }
}

}  // namespace

Result<std::string> extract_release_archive(std::string_view archive_bytes,
                                            const std::filesystem::path& staging) {
    // Entries are written under the staging folder's real path: the writer
    // refuses to write through any symbolic link on the way, so the way to
    // the staging folder must have none either.
    std::error_code canonical_error;
    const std::filesystem::path destination = std::filesystem::canonical(staging, canonical_error);
    if (canonical_error) {
        return Error{"the update cannot be unpacked into " + staging.string() + ": " + canonical_error.message()};
    }
    ArchiveReader reader(archive_read_new());
    ArchiveWriter writer(archive_write_disk_new());
    if (!reader || !writer) return Error{"the update archive cannot be opened: out of memory"};
    archive_read_support_filter_gzip(reader.get());
    archive_read_support_format_tar(reader.get());
    // TIME and PERM restore stored times and modes; the SECURE flags make the writer refuse paths
    // through symbolic links or with "..", a second guard behind the loop's own checks.
    archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM |
                                                     ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                     ARCHIVE_EXTRACT_SECURE_NODOTDOT);
    if (archive_read_open_memory(reader.get(), archive_bytes.data(), archive_bytes.size()) != ARCHIVE_OK) {
        return Error{"the update archive cannot be read: " + archive_error_text(reader.get())};
    }

    // Set from the first entry that has a component; every later entry must begin with the same
    // one.
    std::optional<std::string> top;
    for (;;) {
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF) break;
        if (status < ARCHIVE_WARN) {
            return Error{"the update archive cannot be read: " + archive_error_text(reader.get())};
        }
        const char* raw_path = archive_entry_pathname(entry);
        if (raw_path == nullptr) return Error{"the update archive has an entry without a name"};
        const std::string_view path = raw_path;
        const auto components = archive_path_components(path);
        if (!components) return refused(path, "leaves the application folder");
        if (components->empty()) continue;  // "./" itself
        if (!top) top = components->front();
        if (components->front() != *top) return refused(path, "is outside the one top folder");

        const mode_t type = archive_entry_filetype(entry);
        const char* hard_link = archive_entry_hardlink(entry);
        // A hard-link target is checked like an entry path and must lie below the top folder (two
        // components or more). It is then rewritten to its absolute place under the destination,
        // so the writer links to the extracted file.
        if (hard_link != nullptr) {
            const auto target = archive_path_components(hard_link);
            if (!target || target->size() < 2 || target->front() != *top) {
                return refused(path, "is a hard link to something outside the application folder");
            }
            archive_entry_copy_hardlink(entry, join(destination, *target).c_str());
        } else if (type == AE_IFLNK) {
            const char* link_target = archive_entry_symlink(entry);
            if (link_target == nullptr || !link_stays_inside(*components, link_target)) {
                return refused(path, "is a link that leaves the application folder");
            }
        } else if (type != AE_IFREG && type != AE_IFDIR) {
            return refused(path, "is a device or special file");
        }
        // The top component may only be a folder, so a file or link at the archive's root is
        // refused.
        if (components->size() == 1 && type != AE_IFDIR) return refused(path, "is not a folder");

        // Masking with 0777 drops the set-user-id, set-group-id and sticky bits before
        // ARCHIVE_EXTRACT_PERM applies the mode.
        archive_entry_set_perm(entry, archive_entry_perm(entry) & 0777);
        archive_entry_copy_pathname(entry, join(destination, *components).c_str());
        if (archive_write_header(writer.get(), entry) < ARCHIVE_WARN) {
            return Error{"the update cannot be written: " + archive_error_text(writer.get())};
        }
        // Entries without data, such as folders and symbolic links, go straight to finishing.
        if (archive_entry_size(entry) > 0) {
            if (auto copied = copy_entry_data(reader.get(), writer.get()); !copied) return std::move(copied).take_error();
        }
        if (archive_write_finish_entry(writer.get()) < ARCHIVE_WARN) {
            return Error{"the update cannot be written: " + archive_error_text(writer.get())};
        }
    }
    // Closing lets the disk writer apply what it deferred, such as folder times, so a failure
    // there still fails the extraction.
    if (archive_write_close(writer.get()) < ARCHIVE_WARN) {
        return Error{"the update cannot be written: " + archive_error_text(writer.get())};
    }
    // An archive with no entries, or only "./" entries, never sets top.
    if (!top) return Error{"the update archive is empty"};
    return *top;
}

}  // namespace sondrel::updater
