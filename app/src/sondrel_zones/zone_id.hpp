// The check every saved-zone id passes before it goes into a request path or
// is believed to name a saved zone: ids are short ASCII words, so nothing the
// page or the AI model sends can add a path segment, a query or a space.
#pragma once

#include <string_view>

namespace sondrel {

inline constexpr std::size_t kMaxZoneIdLength = 40;

// True for 1 to 40 characters, each an ASCII letter, an ASCII digit, "-" or "_".
bool is_valid_zone_id(std::string_view id);

}  // namespace sondrel
