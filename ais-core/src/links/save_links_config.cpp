/*
 * Saves a new links configuration in order: validate, write the file durably, then apply it under
 * the manager lock and report the status. Validation or write errors return before apply_config,
 * so the running links stay as they were. update_links_config holds the save lock from reading the
 * current configuration through the save, so an edit always starts from the latest saved state.
 */
#include "links/save_links_config.hpp"

#include <system_error>

#include "links/durable_file.hpp"
#include "links/links_config_writer.hpp"
#include "links/start_links.hpp"
#include "links/validate_sources.hpp"
#include "text/os_error.hpp"

namespace sondrel::links {
namespace {

// A missing parent folder is created first; a bare file name has no parent, so this step is
// skipped.
Status write_config_file(const std::filesystem::path& path, const LinksConfig& config) {
    if (path.has_parent_path()) {
        std::error_code error;
        std::filesystem::create_directories(path.parent_path(), error);
        if (error) return Error{os_error_text(error.value())};
    }
    const std::string text = links_config_file_text(config);
    // The new text goes to the temporary file and then replaces the target, so the target is never
    // half-written.
    if (Status written = replace_file_durably(path, links_config_temp_path(path), text); !written) {
        return Error{"Không lưu được cấu hình: " + written.error()};
    }
    return {};
}

// A new discovery pass is requested when discovery is on and either the TCP ports or the extra
// hosts changed, or discovery was just turned on. Turning it off forgets every discovered link.
void apply_config(LinksManager& manager, LinksConfig config) {
    auto state = manager.lock_state();
    // old refers to the configuration still in force; it is read before being replaced below.
    const LinksConfig& old = state->config;
    if (network_discovery_on(config)) {
        if (config.tcp_ports != old.tcp_ports || config.extra_hosts != old.extra_hosts ||
            !network_discovery_on(old)) {
            request_discovery(*state);
        }
    } else {
        state->discovered.clear();
    }
    state->config = std::move(config);
    start_links(manager, *state);
}

// Steps of a save; the caller holds the save lock.
Result<LinksStatus> save_locked(LinksManager& manager, LinksConfig config) {
    auto valid = validate_sources(std::move(config));
    if (!valid) return std::move(valid).take_error();
    // Without a config path the new configuration is only applied, never written.
    if (manager.config_path) {
        if (Status written = write_config_file(*manager.config_path, *valid); !written) {
            return std::move(written).take_error();
        }
    }
    apply_config(manager, std::move(valid).value());
    // apply_config has already released the manager lock, and links_status takes it again.
    return links_status(manager);
}

}  // namespace

// replace_extension swaps the last extension: "ais-links.json" gives "ais-links.json.tmp", and a
// path with no extension such as "links" gives "links.json.tmp".
std::filesystem::path links_config_temp_path(const std::filesystem::path& path) {
    std::filesystem::path temp = path;
    temp.replace_extension("json.tmp");
    return temp;
}

Result<LinksStatus> save_links_config(LinksManager& manager, LinksConfig config) {
    std::lock_guard save(manager.save_lock);
    return save_locked(manager, std::move(config));
}

Result<std::optional<LinksStatus>> update_links_config(LinksManager& manager, const LinksConfigEdit& edit) {
    std::lock_guard save(manager.save_lock);
    // The copy is taken inside the save lock, so no other save can land between this read and the
    // write below.
    LinksConfig config = current_links_config(manager);
    auto edited = edit(config);
    if (!edited) return std::move(edited).take_error();
    // An edit that reports nothing to save returns an empty optional without writing or applying
    // anything.
    if (!*edited) return std::optional<LinksStatus>{};
    auto saved = save_locked(manager, std::move(config));
    if (!saved) return std::move(saved).take_error();
    return std::optional<LinksStatus>{std::move(saved).value()};
}

}  // namespace sondrel::links
