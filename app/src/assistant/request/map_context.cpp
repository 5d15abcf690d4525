/*
 * Reads the map snapshot attached to a chat question, passing each field to its own reader
 * (position, box, zone, workspace) through the shared record reader. Any bad nested field fails
 * the whole snapshot.
 */
#include "assistant/request/map_context.hpp"

#include <string_view>

#include "assistant/request/lon_lat_reader.hpp"
#include "json/field_readers.hpp"

namespace sondrel {

Result<MapContext> read_map_context(const json::Value& value, const json::ReadContext& context) {
    static constexpr std::string_view kFields[] = {"center", "zoom", "bounds", "picked",
                                                   "date",   "zone", "workspace"};
    MapContext map;
    // Seven keys but 6 required in the array form, so a six-value array leaves workspace unset;
    // every field is an optional_field, so absent and null both leave it empty.
    Status read = json::read_record_fields(value, {"MapContext", kFields, 6}, context,
                                           {
                                               json::optional_field(read_lon_lat, map.center),
                                               json::optional_field(json::read_f64, map.zoom),
                                               json::optional_field(read_bounding_box, map.bounds),
                                               json::optional_field(read_lon_lat, map.picked),
                                               json::optional_field(json::read_string, map.date),
                                               json::optional_field(read_zone_context, map.zone),
                                               json::optional_field(read_workspace_context, map.workspace),
                                           });
    if (!read) return std::move(read).take_error();
    return map;
}

}  // namespace sondrel
