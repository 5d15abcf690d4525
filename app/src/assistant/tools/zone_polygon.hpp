// Turning the points of a fishing zone into a polygon the assistant can
// reason about. Zones come from the page (drawn or picked on the map) and
// from the account's saved zones on the server; either may carry points
// outside the globe, NaN, repeated points, an explicitly closed ring or far
// too many points. Validation drops what cannot be a position, makes the
// ring open and free of consecutive repeats, and refuses what is left when
// it cannot be a polygon or is too large to walk on every question.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "assistant/geo/lon_lat.hpp"
#include "assistant/request/zone_context.hpp"
#include "core/result.hpp"

namespace sondrel {

inline constexpr std::size_t kMinZonePoints = 3;
inline constexpr std::size_t kMaxZonePoints = 2000;
inline constexpr std::size_t kMaxZoneNameChars = 128;

struct ZonePolygon {
    std::string name;               // trimmed, at most 128 characters, maybe empty
    Ring ring;                      // 3 to 2000 valid positions, open, no consecutive repeats
    std::optional<std::string> id;  // only an id that passes is_valid_zone_id
    bool saved = false;             // exactly when id is present
};

// The one way a ZonePolygon is made. Fails with "a zone needs at least 3
// valid points" or "a zone has at most 2000 points" (English: the texts go
// to the AI model). An invalid id is dropped, not refused.
Result<ZonePolygon> validate_zone_polygon(const std::optional<std::string>& id,
                                          const std::optional<std::string>& name,
                                          const Ring& points);

// The chat's attached zone. A zone still being drawn is never saved,
// whatever id it carries.
Result<ZonePolygon> zone_from_context(const ZoneContext& zone);

}  // namespace sondrel
