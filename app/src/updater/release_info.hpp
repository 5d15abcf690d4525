// The fixed facts of this release that `app_release` reports. They are
// constants of the build; nothing is read from the configuration at run
// time, and no pending update ever shows in them.
#pragma once

#include <nlohmann/json.hpp>

namespace sondrel::updater {

// {"name", "version", "identifier", "channel", "update": null}, in order.
nlohmann::ordered_json release_info_json();

}  // namespace sondrel::updater
