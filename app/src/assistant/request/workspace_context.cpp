/*
 * Reads the workspace record the page sends inside the map context, with one function per record
 * type. Each function builds its struct and passes one field reader per key to the shared record
 * reader. read_workspace_context nests the others, so an error in any layer, name pair, box or
 * option fails the whole workspace. Lists go through list_of, which wraps the shared list reader
 * so that it fits a field slot like a single-value reader.
 */
#include "assistant/request/workspace_context.hpp"

#include <string_view>

#include "assistant/request/lon_lat_reader.hpp"
#include "json/field_readers.hpp"

namespace sondrel {
namespace {

using json::default_field;
using json::optional_field;
using json::ReadContext;
using json::Value;

// A list read item by item with `read`.
template <class Read>
auto list_of(Read read) {
    // The item reader is copied into the lambda, so the returned reader outlives the call that
    // made it; the list is refused at its first bad item.
    return [read](const Value& value, const ReadContext& context) { return json::read_list(value, context, read); };
}

}  // namespace

// id and name default to empty strings when left out, so a layer with neither still passes; unit,
// presentation and depth stay unset when absent or null.
Result<WorkspaceLayer> read_workspace_layer(const Value& value, const ReadContext& context) {
    static constexpr std::string_view kFields[] = {"id", "name", "unit", "presentation", "depth"};
    WorkspaceLayer layer;
    Status read = json::read_record_fields(value, {"WorkspaceLayer", kFields}, context, {
                                                 default_field(json::read_string, layer.id),
                                                 default_field(json::read_string, layer.name),
                                                 optional_field(json::read_string, layer.unit),
                                                 optional_field(json::read_string, layer.presentation),
                                                 optional_field(json::read_string, layer.depth),
                                             });
    if (!read) return std::move(read).take_error();
    return layer;
}

// Both halves default to empty, so {} reads as a NamedId with two empty strings.
Result<NamedId> read_named_id(const Value& value, const ReadContext& context) {
    static constexpr std::string_view kFields[] = {"id", "name"};
    NamedId named;
    Status read = json::read_record_fields(value, {"NamedId", kFields}, context, {
                                                 default_field(json::read_string, named.id),
                                                 default_field(json::read_string, named.name),
                                             });
    if (!read) return std::move(read).take_error();
    return named;
}

// The two lock flags read as false when left out; ocean is a list of id and name pairs, while
// oceanLocked is a list of plain strings.
Result<ProposeOptions> read_propose_options(const Value& value, const ReadContext& context) {
    static constexpr std::string_view kFields[] = {"ocean", "oceanLocked", "speciesLocked", "weatherLocked"};
    ProposeOptions options;
    Status read = json::read_record_fields(value, {"ProposeOptions", kFields}, context, {
                                                 default_field(list_of(read_named_id), options.ocean),
                                                 default_field(list_of(json::read_string), options.ocean_locked),
                                                 default_field(json::read_bool, options.species_locked),
                                                 default_field(json::read_bool, options.weather_locked),
                                             });
    if (!read) return std::move(read).take_error();
    return options;
}

// boxes defaults to no boxes; each box only has to be four numbers, since read_bounding_box checks
// no ranges.
Result<AccountArea> read_account_area(const Value& value, const ReadContext& context) {
    static constexpr std::string_view kFields[] = {"region", "name", "country", "boxes"};
    AccountArea area;
    Status read = json::read_record_fields(value, {"AccountArea", kFields}, context, {
                                                 optional_field(json::read_string, area.region),
                                                 optional_field(json::read_string, area.name),
                                                 optional_field(json::read_string, area.country),
                                                 default_field(list_of(read_bounding_box), area.boxes),
                                             });
    if (!read) return std::move(read).take_error();
    return area;
}

// The four lists default to empty, and the other four fields stay unset when absent or null;
// options and area bring their own nested records, read by the functions above.
Result<WorkspaceContext> read_workspace_context(const Value& value, const ReadContext& context) {
    static constexpr std::string_view kFields[] = {"ocean",    "depth",  "species", "weather",
                                                   "closures", "preset", "options", "area"};
    WorkspaceContext workspace;
    Status read = json::read_record_fields(value, {"WorkspaceContext", kFields}, context, {
                                                 default_field(list_of(read_workspace_layer), workspace.ocean),
                                                 optional_field(json::read_f64, workspace.depth),
                                                 default_field(list_of(read_named_id), workspace.species),
                                                 default_field(list_of(read_named_id), workspace.weather),
                                                 optional_field(json::read_bool, workspace.closures),
                                                 optional_field(read_named_id, workspace.preset),
                                                 optional_field(read_propose_options, workspace.options),
                                                 optional_field(read_account_area, workspace.area),
                                             });
    if (!read) return std::move(read).take_error();
    return workspace;
}

}  // namespace sondrel
