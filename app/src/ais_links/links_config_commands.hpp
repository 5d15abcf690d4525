// The AIS panel reads and replaces the links configuration: the current one
// as JSON (keys in field order, absent values as null, already normalized),
// or a whole new one that is checked, written to ais-links.json and applied
// to the running links before the status after the change is answered.
// A refused configuration changes neither the file nor the links.
#pragma once

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "links/links_config.hpp"
#include "links/links_manager.hpp"

namespace sondrel {

// The configuration in force, copied under the manager lock.
nlohmann::ordered_json ais_links_get_config(links::LinksManager& manager);

// Saves `config` whole (a key the page left out has taken its default) and
// answers the LinksStatus; the error is the save's text. Blocks: file
// writes, the manager lock, link starts.
Result<nlohmann::ordered_json> ais_links_set_config(links::LinksManager& manager, links::LinksConfig config);

}  // namespace sondrel
