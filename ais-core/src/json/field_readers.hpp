// The three ways a field of a record the page sends takes its value, and
// the order in which the fields are read.
//
//   required  the key must be there with a value of the field's type
//             (null refused): "missing field `x`" otherwise;
//   default   the key may be left out and the field keeps its default;
//             null is refused like any other wrong type;
//   optional  the key may be left out or null, both meaning "none".
//
// A record is read as its text runs: the values present are read in the
// order they stand in the object (or array), so the first faulty value of
// the text is the one reported; a required field that never occurred is
// reported after all of them. read_record has already refused a key given
// twice.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

#include "core/result.hpp"
#include "json/record_reader.hpp"

namespace sondrel::json {

// Reads field `index` of `fields` (its value may be absent).
using FieldRead = std::function<Status(const RecordFields& fields, std::size_t index)>;

template <class Read, class T>
FieldRead required_field(Read read, T& out) {
    return [read, &out](const RecordFields& fields, std::size_t index) -> Status {
        auto value = fields.require(index);
        if (!value) return std::move(value).take_error();
        auto read_value = read(**value, fields.context());
        if (!read_value) return std::move(read_value).take_error();
        out = std::move(read_value).value();
        return {};
    };
}

// Field `index` read the default way into `out`, at once.
template <class Read, class T>
Status read_default_field(const RecordFields& fields, std::size_t index, Read read, T& out) {
    const Value* value = fields.get(index);
    if (value == nullptr) return {};
    auto read_value = read(*value, fields.context());
    if (!read_value) return std::move(read_value).take_error();
    out = std::move(read_value).value();
    return {};
}

// Field `index` read the optional way into `out`, at once.
template <class Read, class T>
Status read_optional_field(const RecordFields& fields, std::size_t index, Read read, std::optional<T>& out) {
    auto read_value = read_optional(fields.get(index), fields.context(), read);
    if (!read_value) return std::move(read_value).take_error();
    out = std::move(read_value).value();
    return {};
}

template <class Read, class T>
FieldRead default_field(Read read, T& out) {
    return [read, &out](const RecordFields& fields, std::size_t index) -> Status {
        return read_default_field(fields, index, read, out);
    };
}

template <class Read, class T>
FieldRead optional_field(Read read, std::optional<T>& out) {
    return [read, &out](const RecordFields& fields, std::size_t index) -> Status {
        return read_optional_field(fields, index, read, out);
    };
}

// Runs reads[i] for field i: first for the fields that have a value, in the
// order of the values in the text, then for the others in field order.
inline Status read_fields(const RecordFields& fields, std::initializer_list<FieldRead> reads) {
    std::vector<std::size_t> present;
    std::vector<std::size_t> absent;
    for (std::size_t i = 0; i < reads.size(); ++i) {
        (fields.get(i) != nullptr ? present : absent).push_back(i);
    }
    // Members and items are stored in text order, so their addresses are too.
    std::sort(present.begin(), present.end(), [&fields](std::size_t a, std::size_t b) {
        return std::less<const Value*>()(fields.get(a), fields.get(b));
    });
    for (const auto* order : {&present, &absent}) {
        for (std::size_t i : *order) {
            Status read = reads.begin()[i](fields, i);
            if (!read) return read;
        }
    }
    return {};
}

// Sorts `value` into the fields of `shape` (read_record) and reads them.
inline Status read_record_fields(const Value& value, const RecordShape& shape, const ReadContext& context,
                                 std::initializer_list<FieldRead> reads) {
    auto fields = read_record(value, shape, context);
    if (!fields) return std::move(fields).take_error();
    return read_fields(*fields, reads);
}

}  // namespace sondrel::json
