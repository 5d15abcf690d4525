/*
 * Reads a SpotInput through the record reader. The shape names eight fields, read_record gives
 * them back by index, and each field's own reader fills one member, with the first refusal ending
 * the read.
 */
#include "lib/commands/spot_input_reader.hpp"

namespace sondrel {
namespace {

// The SpotInputField values index this array, so the two must list the fields in the same order,
// which is also the order of the array form.
constexpr std::string_view kSpotInputFields[] = {"name",    "lat",    "lon",    "note",
                                                 "species", "depthM", "rating", "source"};
enum SpotInputField { kName, kLat, kLon, kNote, kSpecies, kDepth, kRating, kSource };

Result<std::vector<std::string>> read_string_list(const json::Value& value,
                                                  const json::ReadContext& context) {
    return json::read_list(value, context, json::read_string);
}

// Stores an optional field read from the record into `target`, or passes the
// refusal on.
template <class Target, class Read>
Status take(const json::RecordFields& fields, SpotInputField field, Read read, Target& target) {
    // read_optional applies read only to a field that is present; its result, empty or not,
    // replaces target.
    auto value = json::read_optional(fields.get(field), fields.context(), read);
    if (!value) return std::move(value).take_error();
    target = std::move(value).value();
    return {};
}

}  // namespace

Result<SpotInput> read_spot_input(const json::Value& value, const json::ReadContext& context) {
    const json::RecordShape shape{"SpotInput", kSpotInputFields, std::size(kSpotInputFields)};
    auto fields = json::read_record(value, shape, context);
    if (!fields) return std::move(fields).take_error();
    SpotInput input;
    // All eight take calls run while the list is built, before any status is checked, so every
    // member is assigned whatever its read gave; the loop then returns the first refusal in field
    // order.
    for (Status status : {take(*fields, kName, json::read_string, input.name),
                          take(*fields, kLat, json::read_f64, input.lat),
                          take(*fields, kLon, json::read_f64, input.lon),
                          take(*fields, kNote, json::read_string, input.note),
                          take(*fields, kSpecies, read_string_list, input.species),
                          take(*fields, kDepth, json::read_f64, input.depth_m),
                          take(*fields, kRating, json::read_u8, input.rating),
                          take(*fields, kSource, json::read_string, input.source)}) {
        if (!status) return std::move(status).take_error();
    }
    return input;
}

}  // namespace sondrel
