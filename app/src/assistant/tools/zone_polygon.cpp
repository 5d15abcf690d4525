/*
 * Turns a list of raw map points into a ZonePolygon, or fails with an English message for the AI
 * model. It drops invalid positions, collapses consecutive repeats and opens a closed ring,
 * checking the point count along the way. zone_from_context applies the same validation to the
 * chat's attached zone.
 */
#include "assistant/tools/zone_polygon.hpp"

#include <cmath>

#include "sondrel_zones/zone_id.hpp"
#include "text/unicode_text.hpp"

namespace sondrel {
namespace {

constexpr const char* kTooFewPoints = "a zone needs at least 3 valid points";

bool is_valid_position(const LonLat& p) {
    return std::isfinite(p.lon) && std::abs(p.lon) <= 180.0 && std::isfinite(p.lat) &&
           std::abs(p.lat) <= 90.0;
}

}  // namespace

Result<ZonePolygon> validate_zone_polygon(const std::optional<std::string>& id,
                                          const std::optional<std::string>& name,
                                          const Ring& points) {
    Ring ring;
    ring.reserve(points.size());
    for (const LonLat& p : points) {
        if (is_valid_position(p)) ring.push_back(p);
    }
    // Fewer than 2 valid positions can never become 3, so this returns early before any dedup
    // work.
    if (ring.size() < 2) return Error{kTooFewPoints};

    Ring open;
    open.reserve(ring.size());
    for (const LonLat& p : ring) {
        if (open.empty() || !(open.back() == p)) open.push_back(p);
    }
    // A single remaining point would be both front and back, and popping it would leave an empty
    // ring. This check stops that before the closing-point test.
    if (open.size() < 2) return Error{kTooFewPoints};
    // An explicitly closed ring loses its repeated last point. For example, A B C D A becomes A B
    // C D (4 points), and A B C A becomes the triangle A B C.
    if (open.back() == open.front()) open.pop_back();
    // This count is taken after dedup and opening, so A A B (open A B) and A B A (open A B) both
    // fail here with 2 points.
    if (open.size() < kMinZonePoints) return Error{kTooFewPoints};
    if (open.size() > kMaxZonePoints) {
        return Error{"a zone has at most " + std::to_string(kMaxZonePoints) + " points"};
    }

    ZonePolygon zone;
    zone.ring = std::move(open);
    // An id that fails is_valid_zone_id is dropped silently, so the zone is still returned, just
    // unsaved.
    if (id && is_valid_zone_id(*id)) zone.id = *id;
    if (name) zone.name = std::string(cut_chars(trim_white_space(*name), kMaxZoneNameChars));
    // Because saved follows the kept id, a zone with a rejected id counts as unsaved.
    zone.saved = zone.id.has_value();
    return zone;
}

Result<ZonePolygon> zone_from_context(const ZoneContext& zone) {
    // Dropping a drawn zone's id keeps it unsaved even if the page sent one.
    const std::optional<std::string> id = zone.drawn ? std::nullopt : zone.id;
    return validate_zone_polygon(id, zone.name, zone.ring);
}

}  // namespace sondrel
