// The names and version the product carries everywhere: the configuration,
// the process and window names, the release facts and the updater's running
// version. Constants of the build, defined once.
#pragma once

#include <string_view>

namespace sondrel {

inline constexpr std::string_view kProductName = "Halvoria Sondrel";
// Written once, in the project() call of the build.
inline constexpr std::string_view kProductVersion = SONDREL_VERSION;
// Reverse-domain name under the maker's domain; also names the data
// directory fallback and the keychain service.
inline constexpr std::string_view kProductIdentifier = "com.halvoria.sondrel.app";

}  // namespace sondrel
