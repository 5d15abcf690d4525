/*
 * Reads the zone attached to a question; ring goes through read_ring, so every vertex must be a
 * pair of two numbers.
 */
#include "assistant/request/zone_context.hpp"

#include "assistant/request/lon_lat_reader.hpp"
#include "json/field_readers.hpp"

namespace sondrel {

Result<ZoneContext> read_zone_context(const json::Value& value, const json::ReadContext& context) {
    static constexpr std::string_view kFields[] = {"id", "name", "ring", "drawn"};
    ZoneContext zone;
    // The 3 means an array-form zone must give id, name and ring, while drawn may be dropped; ring
    // is required, so an object without it is refused even though id and name may be null.
    Status read = json::read_record_fields(value, {"ZoneContext", kFields, 3}, context,
                                           {
                                               json::optional_field(json::read_string, zone.id),
                                               json::optional_field(json::read_string, zone.name),
                                               json::required_field(read_ring, zone.ring),
                                               json::default_field(json::read_bool, zone.drawn),
                                           });
    if (!read) return std::move(read).take_error();
    return zone;
}

}  // namespace sondrel
