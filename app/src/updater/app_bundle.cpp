/*
 * Replaces the installed application folder with the one held in a release archive.
 * check_bundle_marker accepts only a folder whose marker file has the product identifier on its
 * first line, and bundle_of_program uses it on the program's own folder. replace_bundle checks the
 * marker and the write rights of the bundle and its parent, then unpacks the archive into a hidden
 * staging folder beside the bundle. It then checks the new folder's marker and swaps the two
 * folders with one RENAME_EXCHANGE. On every return StagingFolder deletes the staging tree, which
 * after a swap holds the old bundle.
 */
#include "updater/app_bundle.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iostream>
#include <string>

#include "product/product_identity.hpp"
#include "text/os_error.hpp"
#include "updater/archive_extraction.hpp"

namespace sondrel::updater {
namespace {

// Removes a folder tree on every way out unless released.
class StagingFolder {
public:
    explicit StagingFolder(std::filesystem::path path) : path_(std::move(path)) {}
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;
    // Errors are only logged, because a destructor cannot return them, and a leftover folder does
    // not undo an exchange that has already happened.
    ~StagingFolder() {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
        if (error) {
            std::cerr << "Update: the folder " << path_.string() << " could not be removed: " << error.message()
                      << "\n";
        }
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

Status check_writable(const std::filesystem::path& folder) {
    // access tests against the real user and group IDs, which fits the error's advice to install
    // as the user who installed the application.
    if (access(folder.c_str(), W_OK) != 0) {
        return Error{"the application folder " + folder.string() + " cannot be written (" + last_os_error_text() +
                     "); install the update as the user who installed the application"};
    }
    return {};
}

}  // namespace

// Matches what check_bundle_marker reads: getline drops the line end, so only the identifier
// itself is compared.
std::string bundle_marker_text() { return std::string(kProductIdentifier) + "\n"; }

Status check_bundle_marker(const std::filesystem::path& folder) {
    std::ifstream marker(folder / kBundleMarkerName);
    std::string identifier;
    // Only the first line is read, and any further lines are ignored; a missing or unreadable file
    // fails the same way as a wrong identifier.
    if (!marker || !std::getline(marker, identifier) || identifier != kProductIdentifier) {
        return Error{"the folder " + folder.string() + " is not an installed " + std::string(kProductName) +
                     " application folder"};
    }
    return {};
}

Result<std::filesystem::path> bundle_of_program(const std::filesystem::path& program) {
    const std::filesystem::path folder = program.parent_path();
    // The program's own folder is the only candidate; no folder above it is searched.
    if (!check_bundle_marker(folder)) {
        return Error{std::string(kProductName) + " runs from " + folder.string() +
                     ", which is not an installed application folder; updates can only be installed into "
                     "the folder that the application's installation lays out"};
    }
    return folder;
}

Status replace_bundle(const std::filesystem::path& bundle, std::string_view archive) {
    if (auto marked = check_bundle_marker(bundle); !marked) return marked;
    const std::filesystem::path parent = bundle.parent_path();
    if (auto writable = check_writable(bundle); !writable) return writable;
    // The parent must be writable as well, because the staging folder is created in it and the
    // exchange changes its entries.
    if (auto writable = check_writable(parent); !writable) return writable;

    // Staging in the parent keeps the exchange on one file system, since renameat2 cannot exchange
    // across file systems. For a bundle "/opt/app" the pattern is "/opt/.app.update-XXXXXX", and
    // mkdtemp replaces the X characters in place, so pattern becomes the created path.
    std::string pattern = (parent / ("." + bundle.filename().string() + ".update-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) {
        return Error{"the update cannot be unpacked beside " + bundle.string() + ": " + last_os_error_text()};
    }
    // From here on, every return removes the staging folder together with whatever was unpacked
    // into it.
    const StagingFolder staging{std::filesystem::path(pattern)};

    auto top = extract_release_archive(archive, staging.path());
    if (!top) return std::move(top).take_error();
    // *top names the archive's top folder, relative to the staging folder.
    const std::filesystem::path fresh = staging.path() / *top;
    if (!check_bundle_marker(fresh)) {
        return Error{"the update archive does not hold an application folder with its marker"};
    }
    // One atomic step: the bundle path names the new folder, the staging
    // path the old one, which goes with the staging folder.
    if (renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, bundle.c_str(), RENAME_EXCHANGE) != 0) {
        // A failed exchange leaves both folders where they were, and the staging folder holding
        // the new one is then removed.
        return Error{"the application folder " + bundle.string() + " cannot be replaced: " + last_os_error_text()};
    }
    return {};
}

}  // namespace sondrel::updater
