/*
 * Both commands hand the work to the links layer: the read formats current_links_config as JSON,
 * and the write answers the status that save_links_config returns or passes its error on
 * unchanged.
 */
#include "ais_links/links_config_commands.hpp"

#include <utility>

#include "links/links_config_writer.hpp"
#include "links/links_status_json.hpp"
#include "links/save_links_config.hpp"

namespace sondrel {

nlohmann::ordered_json ais_links_get_config(links::LinksManager& manager) {
    return links::links_config_json(links::current_links_config(manager));
}

Result<nlohmann::ordered_json> ais_links_set_config(links::LinksManager& manager, links::LinksConfig config) {
    auto status = links::save_links_config(manager, std::move(config));
    if (!status) return std::move(status).take_error();
    return links::links_status_json(*status);
}

}  // namespace sondrel
