/*
 * Reads the links configuration file, parses and validates it, and falls back to the defaults on
 * any failure. It collects warning lines rather than failing. A file that was read but refused has
 * its exact bytes written durably beside it, and the result of that write becomes a second
 * warning.
 */
#include "links/load_links_config.hpp"

#include <cerrno>
#include <iostream>

#include "links/durable_file.hpp"
#include "links/links_config_reader.hpp"
#include "links/validate_sources.hpp"
#include "text/os_error.hpp"

namespace sondrel::links {
namespace {

// Every warning line starts with this prefix, including the one about the kept copy.
constexpr const char* kWarningPrefix = "AIS links: ";

// Keeps the refused bytes and says where, or why they could not be kept.
std::string keep_rejected_copy(const std::filesystem::path& path, const std::string& bytes) {
    // The temporary file for the copy is the copy's path with ".tmp" added, e.g.
    // "ais-links.json.rejected.tmp".
    const std::filesystem::path copy = rejected_copy_path(path);
    std::filesystem::path temp = copy;
    temp += ".tmp";
    // If the copy cannot be kept, the warning carries the system's error text; loading still goes
    // on with the defaults.
    if (Status kept = replace_file_durably(copy, temp, bytes); !kept) {
        return kWarningPrefix + ("Không giữ lại được bản sao của tệp bị từ chối " + copy.string() + ": " +
                                 kept.error());
    }
    return kWarningPrefix + ("Đã giữ lại bản sao của tệp bị từ chối: " + copy.string());
}

}  // namespace

std::filesystem::path rejected_copy_path(const std::filesystem::path& path) {
    std::filesystem::path copy = path;
    copy += ".rejected";
    return copy;
}

LoadedLinksConfig read_links_config_file(const std::filesystem::path& path) {
    // Starts with the defaults and no warnings, so every early return yields a usable
    // configuration.
    LoadedLinksConfig loaded{links_config_default(), {}};
    const FileRead file = read_whole_file(path);
    // A missing file is not an error: the defaults come back with no warning.
    if (file.error == ENOENT) return loaded;
    // Any other read error gives one warning and no copy, since no bytes were read.
    if (file.error != 0) {
        loaded.warnings.push_back(kWarningPrefix +
                                  ("Không đọc được " + path.string() + ": " + os_error_text(file.error)));
        return loaded;
    }
    std::string refusal;
    // Parsing comes first and validation second; either refusal leads to the same handling below.
    if (auto parsed = parse_links_config_text(file.bytes); !parsed) {
        refusal = "Tệp cấu hình " + path.string() + " bị hỏng: " + parsed.error();
    } else if (auto valid = validate_sources(std::move(parsed).value()); !valid) {
        refusal = path.string() + ": " + valid.error();
    } else {
        loaded.config = std::move(valid).value();
        return loaded;
    }
    loaded.warnings.push_back(kWarningPrefix + refusal);
    // The bytes kept are exactly those read, before any parsing.
    loaded.warnings.push_back(keep_rejected_copy(path, file.bytes));
    return loaded;
}

LinksConfig load_links_config(const std::filesystem::path& path) {
    LoadedLinksConfig loaded = read_links_config_file(path);
    // The warnings are flushed right away, so they appear even if the program stops soon after.
    for (const std::string& line : loaded.warnings) std::cerr << line << '\n';
    std::cerr.flush();
    return std::move(loaded.config);
}

}  // namespace sondrel::links
