// Names of the navigation status of class A position reports, as the store
// keeps them and the page shows them. The names are the system's own stored
// values (the misspelt "RestrictedManouverability" included): changing one
// would split the history of a vessel between two names.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace sondrel {

// The name of a status value 0..14; none for 15 (not defined) and anything
// outside the four-bit field.
std::optional<std::string_view> ais_nav_status_name(std::uint32_t status);

}  // namespace sondrel
