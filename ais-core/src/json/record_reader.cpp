/*
 * Builds the error texts used when a value is refused, and the readers that produce them. Every
 * error passes through `located`, which adds a position only when the context asks for one. Scalar
 * readers check the JSON kind first, giving "invalid type", and then the range, giving "invalid
 * value". `read_record` sorts an object or array into slots in the shape's field order, leaving
 * nullptr for absent fields. `RecordFields::require` later turns such a slot into a missing-field
 * error at the record's end.
 */
#include "json/record_reader.hpp"

#include <algorithm>
#include <limits>

#include "json/json_parser.hpp"
#include "json/number_text.hpp"
#include "text/unicode_text.hpp"

namespace sondrel::json {
namespace {

Error located(std::string text, Position at, const ReadContext& context) {
    if (context.with_positions) text += position_suffix(at);
    return Error{std::move(text)};
}

// A string as programmers conventionally quote it in messages: in double
// quotes, with quotes, backslashes and control characters escaped.
std::string quoted(const std::string& s) {
    // Walks by code point through next_char, so a multi-byte character is copied as its original
    // bytes rather than split.
    static const char* const kHex = "0123456789abcdef";
    std::string out = "\"";
    std::size_t pos = 0;
    while (pos < s.size()) {
        const std::size_t start = pos;
        const char32_t c = next_char(s, pos);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case 0: out += "\\0"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    out += "\\u{";
                    if (c >= 0x10) out += kHex[c >> 4];
                    out += kHex[c & 0xF];
                    out += '}';
                } else {
                    out.append(s, start, pos - start);
                }
        }
    }
    out += '"';
    return out;
}

template <class T>
Result<T> read_integer(const Value& value, std::string_view type_name, const ReadContext& context) {
    // The whole-number check comes first, so a float such as 5.0 is an invalid type rather than an
    // invalid value.
    if (!value.is_whole_number()) return invalid_type(value, type_name, context);
    if (value.is_negative()) {
        // A negative number is range-checked only for signed targets. For an unsigned target, -3
        // read as u8 gives "invalid value: integer `-3`, expected u8".
        const std::int64_t n = *value.as_i64();
        if constexpr (std::numeric_limits<T>::is_signed) {
            if (n >= std::numeric_limits<T>::min()) return static_cast<T>(n);
        }
        return invalid_value(value, type_name, context);
    }
    // Non-negative numbers are compared as u64, so values above the i64 range are still judged
    // correctly. For example 300 exceeds 255 for u8.
    const std::uint64_t n = *value.as_u64();
    if (n > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
        return invalid_value(value, type_name, context);
    }
    return static_cast<T>(n);
}

}  // namespace

std::string describe_unexpected(const Value& value) {
    switch (value.kind()) {
        case Kind::Null: return "null";
        case Kind::Boolean: return value.as_bool() ? "boolean `true`" : "boolean `false`";
        // Integers print through the signed or unsigned accessor by sign, so the full u64 range is
        // shown exactly.
        case Kind::Integer:
            return "integer `" +
                   (value.is_negative() ? std::to_string(*value.as_i64())
                                        : std::to_string(*value.as_u64())) +
                   "`";
        // float_number_text keeps ".0" on whole floats, so the message shows "floating point
        // `5.0`".
        case Kind::Float: return "floating point `" + float_number_text(value.as_double()) + "`";
        case Kind::String: return "string " + quoted(value.as_string());
        case Kind::Array: return "sequence";
        case Kind::Object: return "map";
    }
    return "value";
}

Error invalid_type(const Value& value, std::string_view expected, const ReadContext& context) {
    // The fault is placed at the end of the refused value.
    return located("invalid type: " + describe_unexpected(value) + ", expected " +
                       std::string(expected),
                   value.end(), context);
}

Error invalid_value(const Value& value, std::string_view expected, const ReadContext& context) {
    return located("invalid value: " + describe_unexpected(value) + ", expected " +
                       std::string(expected),
                   value.end(), context);
}

Error invalid_length(std::size_t length, std::string_view expected, Position at,
                     const ReadContext& context) {
    return located("invalid length " + std::to_string(length) + ", expected " +
                       std::string(expected),
                   at, context);
}

Error missing_field(std::string_view field, Position at, const ReadContext& context) {
    return located("missing field `" + std::string(field) + "`", at, context);
}

Error duplicate_field(std::string_view field, Position at, const ReadContext& context) {
    return located("duplicate field `" + std::string(field) + "`", at, context);
}

Error unknown_variant(std::string_view given, std::span<const std::string_view> variants,
                      Position at, const ReadContext& context) {
    std::string text = "unknown variant `" + std::string(given) + "`, expected ";
    // A span with one variant gives "`a`", two give "`a` or `b`", and three or more give "one of
    // `a`, `b`, `c`".
    if (variants.empty()) {
        text += "nothing";  // no variant can be named
    } else if (variants.size() == 1) {
        text += "`" + std::string(variants[0]) + "`";
    } else if (variants.size() == 2) {
        text += "`" + std::string(variants[0]) + "` or `" + std::string(variants[1]) + "`";
    } else {
        text += "one of ";
        for (std::size_t i = 0; i < variants.size(); ++i) {
            if (i > 0) text += ", ";
            text += "`" + std::string(variants[i]) + "`";
        }
    }
    return located(std::move(text), at, context);
}

Result<double> read_f64(const Value& value, const ReadContext& context) {
    // Integer kinds are accepted here as well as floats.
    if (!value.is_number()) return invalid_type(value, "f64", context);
    return value.as_double();
}

Result<std::uint8_t> read_u8(const Value& value, const ReadContext& context) {
    return read_integer<std::uint8_t>(value, "u8", context);
}
Result<std::uint16_t> read_u16(const Value& value, const ReadContext& context) {
    return read_integer<std::uint16_t>(value, "u16", context);
}
Result<std::uint32_t> read_u32(const Value& value, const ReadContext& context) {
    return read_integer<std::uint32_t>(value, "u32", context);
}
Result<std::uint64_t> read_u64(const Value& value, const ReadContext& context) {
    return read_integer<std::uint64_t>(value, "u64", context);
}
Result<std::int64_t> read_i64(const Value& value, const ReadContext& context) {
    return read_integer<std::int64_t>(value, "i64", context);
}

Result<bool> read_bool(const Value& value, const ReadContext& context) {
    if (!value.is_bool()) return invalid_type(value, "a boolean", context);
    return value.as_bool();
}

Result<std::string> read_string(const Value& value, const ReadContext& context) {
    if (!value.is_string()) return invalid_type(value, "a string", context);
    return value.as_string();
}

Result<const Value*> RecordFields::require(std::size_t index) const {
    // at() throws for an index past the slots. Slots made by read_record match the fields in
    // length, so fields_[index] is then in range.
    const Value* value = slots_.at(index);
    if (value == nullptr) return missing_field(fields_[index], end_, context_);
    return value;
}

Result<RecordFields> read_record(const Value& value, const RecordShape& shape,
                                 const ReadContext& context) {
    // Every slot starts as nullptr, so a field that is never matched reads as absent.
    std::vector<const Value*> slots(shape.fields.size(), nullptr);
    if (value.is_object()) {
        // Each member is matched against the field names in turn, and the loop stops at the first
        // equal one. Unknown keys match nothing and are passed over.
        for (const Member& member : value.members()) {
            for (std::size_t i = 0; i < shape.fields.size(); ++i) {
                if (member.key != shape.fields[i]) continue;
                // A second occurrence is reported at the end of its own key.
                if (slots[i] != nullptr) {
                    return duplicate_field(shape.fields[i], member.key_end, context);
                }
                slots[i] = &member.value;
                break;
            }
        }
        return RecordFields(std::move(slots), shape.fields, value.end(), context);
    }
    if (value.is_array()) {
        const auto& items = value.items();
        if (items.size() < shape.min_array_length) {
            // The reported length is at least the count of leading defaulted fields. For example,
            // an empty array with one leading default gives max(0, 1), which is "invalid length
            // 1".
            return invalid_length(std::max(items.size(), shape.leading_fields_with_default),
                                  "struct " + std::string(shape.name) + " with " +
                                      std::to_string(shape.fields.size()) + " elements",
                                  value.end(), context);
        }
        if (items.size() > shape.fields.size()) {
            return invalid_length(items.size(), "fewer elements in array", value.end(), context);
        }
        // Array elements fill the slots by position, and trailing fields past the array's end stay
        // nullptr.
        for (std::size_t i = 0; i < items.size(); ++i) slots[i] = &items[i];
        return RecordFields(std::move(slots), shape.fields, value.end(), context);
    }
    return invalid_type(value, "struct " + std::string(shape.name), context);
}

}  // namespace sondrel::json
