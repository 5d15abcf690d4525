/*
 * Accepts an id of 1 to kMaxZoneIdLength characters only when each one is an ASCII letter, an
 * ASCII digit, '-' or '_'.
 */
#include "sondrel_zones/zone_id.hpp"

#include <algorithm>

namespace sondrel {

bool is_valid_zone_id(std::string_view id) {
    if (id.empty() || id.size() > kMaxZoneIdLength) return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '_';
    });
}

}  // namespace sondrel
