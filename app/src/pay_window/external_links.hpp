// Opening addresses in the user's own browser, through the desktop's
// opener "xdg-open" (the package xdg-utils): maker pages and the fishing
// regulation sites, nothing else. The opener is started by name, found on
// PATH, with the address as its one argument and no shell; the application
// does not wait for it.
#pragma once

#include <string_view>

#include "core/result.hpp"

namespace sondrel {

// Starts the opener with `url`; the error is the system's text when it
// cannot be started.
Status open_in_browser(std::string_view url);

// "This address cannot be opened" for anything but a maker page.
Status open_external(std::string_view url);

// "Unknown fishing regulation source" for anything but a regulation page.
Status open_fishing_zone_source(std::string_view url);

}  // namespace sondrel
