// The maker's backend as this build knows it: a secure web origin, no path.
// The account and assistant requests start from it (an environment override
// may replace it for them); the update endpoint is always built from it and
// never from that override, so releases come only from the maker.
#pragma once

#include <string_view>

namespace sondrel {

inline constexpr std::string_view kBuiltInBackendBaseUrl = "https://api.halvoria.com";

}  // namespace sondrel
