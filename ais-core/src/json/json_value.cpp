/*
 * Builds Values through named factories, each setting the kind and one payload field, and reads
 * numbers back with range checks. It also finds members by key and writes any Value as compact
 * JSON text. An Integer keeps a 64-bit magnitude plus a sign flag, so both the full unsigned and
 * the full signed 64-bit ranges fit in one kind. Writing recurses through arrays and objects in
 * stored order, escaping strings as it goes.
 */
#include "json/json_value.hpp"

#include <cmath>

#include "json/number_text.hpp"

namespace sondrel::json {

Value::Value() = default;
Value::~Value() = default;
Value::Value(const Value&) = default;
Value::Value(Value&&) noexcept = default;
Value& Value::operator=(const Value&) = default;
Value& Value::operator=(Value&&) noexcept = default;

Value Value::null() { return Value(); }

Value Value::boolean(bool b) {
    Value v;
    v.kind_ = Kind::Boolean;
    v.boolean_ = b;
    return v;
}

Value Value::unsigned_integer(std::uint64_t n) {
    Value v;
    v.kind_ = Kind::Integer;
    v.magnitude_ = n;
    return v;
}

Value Value::negative_integer(std::int64_t n) {
    Value v;
    v.kind_ = Kind::Integer;
    v.negative_ = true;
    // Stored as the two's complement: -5 becomes 2^64 - 5, and as_i64 casts it back to -5.
    v.magnitude_ = static_cast<std::uint64_t>(n);
    return v;
}

Value Value::integer(std::int64_t n) {
    // Zero and positive values go the unsigned way, so the negative flag is set only below zero.
    return n < 0 ? negative_integer(n) : unsigned_integer(static_cast<std::uint64_t>(n));
}

Value Value::floating(double d) {
    Value v;
    v.kind_ = Kind::Float;
    v.floating_ = d;
    return v;
}

Value Value::string(std::string s) {
    Value v;
    v.kind_ = Kind::String;
    v.text_ = std::move(s);
    return v;
}

Value Value::array(std::vector<Value> items) {
    Value v;
    v.kind_ = Kind::Array;
    v.items_ = std::move(items);
    return v;
}

Value Value::object(std::vector<Member> members) {
    Value v;
    v.kind_ = Kind::Object;
    v.members_ = std::move(members);
    return v;
}

std::optional<std::uint64_t> Value::as_u64() const {
    // A Float such as 5.0 gives no value here, as does any negative Integer.
    if (kind_ != Kind::Integer || negative_) return std::nullopt;
    return magnitude_;
}

std::optional<std::int64_t> Value::as_i64() const {
    if (kind_ != Kind::Integer) return std::nullopt;
    if (negative_) return static_cast<std::int64_t>(magnitude_);
    // Unsigned values above INT64_MAX, e.g. 2^63, have no signed form.
    if (magnitude_ > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<std::int64_t>(magnitude_);
}

double Value::as_double() const {
    if (kind_ == Kind::Float) return floating_;
    // Anything but a number reads as 0.0. Whole numbers beyond 2^53 may round.
    if (kind_ != Kind::Integer) return 0.0;
    return negative_ ? static_cast<double>(static_cast<std::int64_t>(magnitude_))
                     : static_cast<double>(magnitude_);
}

const Value* Value::find(std::string_view key) const {
    // A linear scan in stored order, so with a key given twice the earlier member wins.
    for (const Member& m : members_) {
        if (m.key == key) return &m.value;
    }
    return nullptr;
}

namespace {

void write_string(std::string& out, const std::string& s) {
    static const char* const kHex = "0123456789abcdef";
    out += '"';
    for (unsigned char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out += kHex[c >> 4];
                    out += kHex[c & 0xF];
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
}

void write_value(std::string& out, const Value& v) {
    switch (v.kind()) {
        case Kind::Null: out += "null"; break;
        case Kind::Boolean: out += v.as_bool() ? "true" : "false"; break;
        case Kind::Integer:
            // For an Integer, as_i64 is always engaged when the value is negative and as_u64 when
            // it is not, so both dereferences hold.
            out += v.is_negative() ? std::to_string(*v.as_i64()) : std::to_string(*v.as_u64());
            break;
        case Kind::Float:
            // JSON has no NaN or infinity; the parser never produces them.
            out += std::isfinite(v.as_double()) ? float_number_text(v.as_double()) : "null";
            break;
        case Kind::String: write_string(out, v.as_string()); break;
        case Kind::Array: {
            out += '[';
            bool first = true;
            for (const Value& item : v.items()) {
                if (!first) out += ',';
                first = false;
                write_value(out, item);
            }
            out += ']';
            break;
        }
        case Kind::Object: {
            out += '{';
            bool first = true;
            // Members go out in stored order with duplicates, so parsing and writing keep the
            // text's member order.
            for (const Member& m : v.members()) {
                if (!first) out += ',';
                first = false;
                write_string(out, m.key);
                out += ':';
                write_value(out, m.value);
            }
            out += '}';
            break;
        }
    }
}

}  // namespace

std::string to_compact_text(const Value& value) {
    std::string out;
    write_value(out, value);
    return out;
}

}  // namespace sondrel::json
