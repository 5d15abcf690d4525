// Reading ais-links.json once at start-up. It never fails: a missing file
// gives the defaults silently, and an unreadable or refused one gives the
// defaults with one "AIS links: " warning on standard error. A refused file
// would be overwritten by the next save and every source in it lost, so its
// bytes are first kept beside it as ais-links.json.rejected (replacing an
// older copy), with a second warning line naming the copy.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "links/links_config.hpp"

namespace sondrel::links {

struct LoadedLinksConfig {
    LinksConfig config;
    std::vector<std::string> warnings;  // whole lines, each beginning "AIS links: "
};

// The configuration and the warning lines, without writing them anywhere.
LoadedLinksConfig read_links_config_file(const std::filesystem::path& path);

// read_links_config_file, its warnings written to standard error.
LinksConfig load_links_config(const std::filesystem::path& path);

// Where the bytes of a refused file are kept: the path with ".rejected" added.
std::filesystem::path rejected_copy_path(const std::filesystem::path& path);

}  // namespace sondrel::links
