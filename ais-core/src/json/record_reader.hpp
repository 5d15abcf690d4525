// Reading typed records out of the strict JSON document model.
//
// Every record that reaches the back end from outside (a command argument of
// the page, the links configuration file) is read by these rules, so that a
// bad value is refused before any work is done, with one vocabulary:
//   "missing field `url`", "duplicate field `name`",
//   "invalid type: string \"x\", expected f64",
//   "invalid type: floating point `5.0`, expected u8",
//   "invalid value: integer `300`, expected u8",
//   "invalid length 1, expected struct ManualSource with 8 elements".
// A record is a JSON object whose unknown keys are ignored and whose known
// keys may appear once, or a JSON array of its values in field order.
// Text read from a file adds " at line N column M" (ReadContext).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/result.hpp"
#include "json/json_value.hpp"

namespace sondrel::json {

// Where the value being read came from: text read from a file names the
// place of each fault; a value handed over in memory does not.
struct ReadContext {
    bool with_positions = false;
};

// How a refused value is described: "null", "boolean `true`",
// "integer `-3`", "floating point `5.0`", "string \"x\"", "sequence", "map".
std::string describe_unexpected(const Value& value);

// The error texts, each at the place of its fault when positions are wanted.
Error invalid_type(const Value& value, std::string_view expected, const ReadContext& context);
Error invalid_value(const Value& value, std::string_view expected, const ReadContext& context);
Error invalid_length(std::size_t length, std::string_view expected, Position at,
                     const ReadContext& context);
Error missing_field(std::string_view field, Position at, const ReadContext& context);
Error duplicate_field(std::string_view field, Position at, const ReadContext& context);
// "unknown variant `x`, expected one of `udp`, `tcp`"
Error unknown_variant(std::string_view given, std::span<const std::string_view> variants,
                      Position at, const ReadContext& context);

// Scalars. Numbers for the integer readers must be written as whole numbers
// (no fraction, no exponent) within the type's range; f64 takes any number.
Result<double> read_f64(const Value& value, const ReadContext& context);
Result<std::uint8_t> read_u8(const Value& value, const ReadContext& context);
Result<std::uint16_t> read_u16(const Value& value, const ReadContext& context);
Result<std::uint32_t> read_u32(const Value& value, const ReadContext& context);
Result<std::uint64_t> read_u64(const Value& value, const ReadContext& context);
Result<std::int64_t> read_i64(const Value& value, const ReadContext& context);
Result<bool> read_bool(const Value& value, const ReadContext& context);
Result<std::string> read_string(const Value& value, const ReadContext& context);

// The value type of a reader's Result.
template <class R>
struct ResultValue;
template <class T>
struct ResultValue<Result<T>> {
    using type = T;
};
template <class Read>
using ReadValue = typename ResultValue<std::invoke_result_t<Read, const Value&, const ReadContext&>>::type;

// Absent (nullptr) or null gives none; anything else goes to `read`.
template <class Read>
auto read_optional(const Value* value, const ReadContext& context, Read read)
    -> Result<std::optional<ReadValue<Read>>> {
    using T = ReadValue<Read>;
    if (value == nullptr || value->is_null()) return std::optional<T>{};
    auto result = read(*value, context);
    if (!result) return std::move(result).take_error();
    return std::optional<T>{std::move(result).value()};
}

// A JSON array read element by element; the first bad element fails it.
template <class Read>
auto read_list(const Value& value, const ReadContext& context, Read read)
    -> Result<std::vector<ReadValue<Read>>> {
    using T = ReadValue<Read>;
    if (!value.is_array()) return invalid_type(value, "a sequence", context);
    std::vector<T> out;
    out.reserve(value.items().size());
    for (const Value& item : value.items()) {
        auto element = read(item, context);
        if (!element) return std::move(element).take_error();
        out.push_back(std::move(element).value());
    }
    return out;
}

// The shape of a record: its name ("SpotInput" is described as
// "struct SpotInput"), its JSON keys in field order, and how many leading
// values its array form must hold at least (the remaining fields of the
// array form may be left out; more values than fields are refused).
// Leading fields that have a default may be left out of a short array too:
// such an array is refused at the first field it lacks that has none, so an
// empty array for a record whose first field defaults and whose second is
// required is "invalid length 1", not 0.
struct RecordShape {
    std::string_view name;
    std::span<const std::string_view> fields;
    std::size_t min_array_length = 0;
    std::size_t leading_fields_with_default = 0;
};

// The values of one record, found by field index (the order of the shape).
class RecordFields {
public:
    RecordFields(std::vector<const Value*> slots, std::span<const std::string_view> fields,
                 Position end, const ReadContext& context)
        : slots_(std::move(slots)), fields_(fields), end_(end), context_(context) {}

    // The value of the field, or nullptr when absent (null is a value here;
    // read_optional treats it as none).
    const Value* get(std::size_t index) const { return slots_.at(index); }
    // The value of a field that must be there, or "missing field `{}`".
    Result<const Value*> require(std::size_t index) const;
    // Where the record ends (the closing bracket or brace).
    Position end() const { return end_; }
    const ReadContext& context() const { return context_; }

private:
    std::vector<const Value*> slots_;
    std::span<const std::string_view> fields_;
    Position end_;
    ReadContext context_;
};

// Sorts the values of a record into its fields: an object by key (unknown
// keys ignored, a known key given twice refused), an array by position.
// Any other JSON type is "invalid type: ..., expected struct {name}".
// The returned fields point into `value`, which must outlive them.
Result<RecordFields> read_record(const Value& value, const RecordShape& shape,
                                 const ReadContext& context);

}  // namespace sondrel::json
