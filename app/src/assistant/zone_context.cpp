/*
 * Reads one zone of the assistant's context from parsed JSON. The record's field names are checked
 * first, then each field in turn. The first error met, in the order id, name, ring, drawn, is the
 * result, and no partial zone is returned.
 */
#include "assistant/zone_context.hpp"

#include "assistant/lon_lat_reader.hpp"

namespace sondrel {
namespace {

constexpr std::string_view kZoneContextFields[] = {"id", "name", "ring", "drawn"};
enum ZoneContextField { kId, kName, kRing, kDrawn };

}  // namespace

Result<ZoneContext> read_zone_context(const json::Value& value, const json::ReadContext& context) {
    const json::RecordShape shape{"ZoneContext", kZoneContextFields, 3};
    auto fields = json::read_record(value, shape, context);
    if (!fields) return std::move(fields).take_error();
    ZoneContext zone;

    // A missing id or name is left empty; one that is present but not a string is an error.
    auto id = json::read_optional(fields->get(kId), context, json::read_string);
    if (!id) return std::move(id).take_error();
    zone.id = std::move(id).value();

    auto name = json::read_optional(fields->get(kName), context, json::read_string);
    if (!name) return std::move(name).take_error();
    zone.name = std::move(name).value();

    // ring is the one field read with require, so its absence is an error; its value then goes to
    // read_ring.
    auto ring_value = fields->require(kRing);
    if (!ring_value) return std::move(ring_value).take_error();
    auto ring = read_ring(**ring_value, context);
    if (!ring) return std::move(ring).take_error();
    zone.ring = std::move(ring).value();

    // When absent, drawn keeps the ZoneContext default; when present it must be a boolean.
    if (const json::Value* drawn = fields->get(kDrawn)) {
        auto flag = json::read_bool(*drawn, context);
        if (!flag) return std::move(flag).take_error();
        zone.drawn = *flag;
    }
    return zone;
}

}  // namespace sondrel
