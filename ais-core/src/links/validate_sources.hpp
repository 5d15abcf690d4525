// The normalization and checks every configuration passes before it is used
// (loaded from the file, or saved from the interface): repeated and zero
// ports dropped, out-of-range baud rates dropped (an empty list becomes the
// default rates), texts trimmed of Unicode white space, gpsd defaults filled
// in and missing ids made from the endpoint. The first source that lacks
// what its kind needs refuses the whole configuration with a message naming it.
#pragma once

#include "core/result.hpp"
#include "links/links_config.hpp"

namespace sondrel::links {

inline constexpr std::uint32_t min_baud = 300;
inline constexpr std::uint32_t max_baud = 4'000'000;
inline constexpr std::uint16_t default_gpsd_port = 2947;
inline constexpr const char* default_gpsd_host = "127.0.0.1";

Result<LinksConfig> validate_sources(LinksConfig config);

}  // namespace sondrel::links
