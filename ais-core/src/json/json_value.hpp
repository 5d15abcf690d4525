// The document model of the strict JSON reader. Unlike the usual JSON
// libraries it keeps what a faithful record reader needs to refuse bad input
// precisely: the members of an object in the order written, keys given twice
// (so that a record can refuse a duplicate instead of silently keeping one),
// where each value sits in the text (so that a configuration file can point
// at the fault), and whether a number was written as a whole number or with
// a fraction or exponent (a rating of 5.0 is not the whole number 5).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sondrel::json {

// A place in the source text: lines from 1, columns counted in bytes from 1.
// Column 0 means "before the first byte of the line" (an empty text).
struct Position {
    std::uint32_t line = 1;
    std::uint32_t column = 0;
};

enum class Kind { Null, Boolean, Integer, Float, String, Array, Object };

struct Member;

class Value {
public:
    Value();  // null
    // Defined where Member is complete: a value holds a list of members.
    ~Value();
    Value(const Value&);
    Value(Value&&) noexcept;
    Value& operator=(const Value&);
    Value& operator=(Value&&) noexcept;

    static Value null();
    static Value boolean(bool b);
    static Value unsigned_integer(std::uint64_t n);
    // A negative whole number; `n` must be below zero.
    static Value negative_integer(std::int64_t n);
    // Any whole number that fits a signed or unsigned 64-bit integer.
    static Value integer(std::int64_t n);
    static Value floating(double d);
    static Value string(std::string s);
    static Value array(std::vector<Value> items);
    static Value object(std::vector<Member> members);

    Kind kind() const { return kind_; }
    bool is_null() const { return kind_ == Kind::Null; }
    bool is_bool() const { return kind_ == Kind::Boolean; }
    bool is_number() const { return kind_ == Kind::Integer || kind_ == Kind::Float; }
    // True for numbers written without fraction and exponent that fit 64 bits.
    bool is_whole_number() const { return kind_ == Kind::Integer; }
    bool is_string() const { return kind_ == Kind::String; }
    bool is_array() const { return kind_ == Kind::Array; }
    bool is_object() const { return kind_ == Kind::Object; }

    bool as_bool() const { return boolean_; }
    // For Integer values: whether the number is below zero, and its value.
    bool is_negative() const { return negative_; }
    std::optional<std::uint64_t> as_u64() const;
    std::optional<std::int64_t> as_i64() const;
    // Any number as a double (whole numbers converted).
    double as_double() const;
    const std::string& as_string() const { return text_; }
    const std::vector<Value>& items() const { return items_; }
    std::vector<Value>& items() { return items_; }
    const std::vector<Member>& members() const { return members_; }
    std::vector<Member>& members() { return members_; }

    // The first member with this key, or null when there is none.
    const Value* find(std::string_view key) const;

    // Where the value starts and where its last byte is in the source text.
    Position begin() const { return begin_; }
    Position end() const { return end_; }
    void set_span(Position begin, Position end) {
        begin_ = begin;
        end_ = end;
    }

private:
    Kind kind_ = Kind::Null;
    bool boolean_ = false;
    bool negative_ = false;
    std::uint64_t magnitude_ = 0;  // Integer: the value, or its two's complement when negative
    double floating_ = 0.0;
    std::string text_;
    std::vector<Value> items_;
    std::vector<Member> members_;
    Position begin_;
    Position end_;
};

struct Member {
    std::string key;
    Position key_end;  // the closing quote of the key
    Value value;
};

// Compact JSON text of a value (members in order, duplicates kept). Strings
// are escaped only where JSON requires it; other characters are written as
// they are.
std::string to_compact_text(const Value& value);

}  // namespace sondrel::json
