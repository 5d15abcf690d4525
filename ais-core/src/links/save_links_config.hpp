// The one way the links configuration changes while the system runs: check
// it, write ais-links.json durably (temporary file forced to disk, atomic
// rename, directory forced), then apply it to the running links under the
// manager lock. A failed save changes neither the file nor the links.
//
// Saves run one at a time (the manager's save lock), so two saves never
// share the temporary file, and an edit of the current configuration holds
// the lock from its copy through the write, so a save in between is never
// undone by it.
#pragma once

#include <functional>
#include <optional>

#include "core/result.hpp"
#include "links/links_config.hpp"
#include "links/links_manager.hpp"
#include "links/links_status.hpp"

namespace sondrel::links {

// The status after the change, or the error text: validate_sources's, the
// system's text when the folder cannot be made, or
// "Không lưu được cấu hình: {system text}".
Result<LinksStatus> save_links_config(LinksManager& manager, LinksConfig config);

// Changes a copy of the configuration in force and saves it, both under the
// save lock. `edit` answers whether there is anything to save: false leaves
// file and links as they are (the result is then none); an error of `edit`
// ends the operation with nothing changed.
using LinksConfigEdit = std::function<Result<bool>(LinksConfig&)>;
Result<std::optional<LinksStatus>> update_links_config(LinksManager& manager, const LinksConfigEdit& edit);

// The file's temporary companion: ais-links.json gives ais-links.json.tmp.
std::filesystem::path links_config_temp_path(const std::filesystem::path& path);

}  // namespace sondrel::links
