/*
 * Tests the JSON reader. parse_json gives a Value or an error naming the fault with its line and
 * column, and parse_ok yields a Value for text expected to parse. A Value keeps members in source
 * order with repeated keys, tells integers from floats and records where it begins and ends.
 * to_compact_text writes it back, and to_ordered_json converts it to nlohmann.
 */
#include "json/json_parser.hpp"

#include <gtest/gtest.h>

#include "json/parse_ok.hpp"
#include "json/to_nlohmann.hpp"

namespace sondrel::json {
namespace {

// members() is a list, not a map: three entries for two distinct keys, in source order.
TEST(JsonParser, KeepsKeyOrderAndKeysGivenTwice) {
    const Value v = parse_ok(R"({"b":1,"a":2,"b":3})");
    ASSERT_TRUE(v.is_object());
    ASSERT_EQ(v.members().size(), 3u);
    EXPECT_EQ(v.members()[0].key, "b");
    EXPECT_EQ(v.members()[1].key, "a");
    EXPECT_EQ(v.members()[2].key, "b");
    EXPECT_EQ(*v.members()[2].value.as_u64(), 3u);
    EXPECT_EQ(to_compact_text(v), R"({"b":1,"a":2,"b":3})");
    // Handing it to the answer writer keeps the first place and the last value.
    EXPECT_EQ(to_ordered_json(v).dump(), R"({"b":3,"a":2})");
}

// Integer is chosen only for text with no fraction or exponent that fits 64 bits, signed or
// unsigned. 5.0 and 5e0 are Float though they equal 5, and -0 stays Integer. 1e-400 underflows to
// a Float 0 instead of failing, unlike 1e400.
TEST(JsonParser, TellsWholeNumbersFromFractionsAndExponents) {
    struct Case {
        const char* text;
        Kind kind;
        double value;
    };
    const Case cases[] = {
        {"5", Kind::Integer, 5},
        {"5.0", Kind::Float, 5},
        {"5e0", Kind::Float, 5},
        {"-12", Kind::Integer, -12},
        {"-0", Kind::Integer, 0},
        {"18446744073709551615", Kind::Integer, 18446744073709551615.0},
        {"-9223372036854775808", Kind::Integer, -9223372036854775808.0},
        // Beyond 64 bits a whole number can only be kept approximately.
        {"18446744073709551616", Kind::Float, 18446744073709551616.0},
        {"-9223372036854775809", Kind::Float, -9223372036854775809.0},
        {"1e-400", Kind::Float, 0},
        {"0.1", Kind::Float, 0.1},
    };
    for (const auto& c : cases) {
        const Value v = parse_ok(c.text);
        EXPECT_EQ(v.kind(), c.kind) << c.text;
        EXPECT_EQ(v.as_double(), c.value) << c.text;
    }
    // The smallest signed 64-bit value fits as_i64. One past the largest signed value is still
    // Integer, since it fits unsigned, but as_i64 returns empty for it.
    EXPECT_EQ(*parse_ok("-9223372036854775808").as_i64(), INT64_MIN);
    EXPECT_FALSE(parse_ok("9223372036854775808").as_i64().has_value());
}

TEST(JsonParser, DecodesStringsAndEscapes) {
    EXPECT_EQ(parse_ok(R"("a\"b\\c\/d\b\f\n\r\t")").as_string(), "a\"b\\c/d\b\f\n\r\t");
    EXPECT_EQ(parse_ok(R"("\u00e0\u1ec7")").as_string(), "àệ");
    EXPECT_EQ(parse_ok(R"("\ud83d\udc1f")").as_string(), "🐟");
    EXPECT_EQ(parse_ok("\"Ngư trường\"").as_string(), "Ngư trường");
    EXPECT_EQ(parse_ok(R"("\u0000")").as_string(), std::string(1, '\0'));
}

// Lines and columns start at 1, and end is the column of the last character, not one past it: "22"
// spans columns 12 to 13. key_end is the key's closing quote, at column 8.
TEST(JsonParser, RecordsWhereEachValueSits) {
    const Value v = parse_ok("{\n  \"name\": \"x\",\n  \"n\": [1, 22]\n}");
    EXPECT_EQ(v.begin().line, 1u);
    EXPECT_EQ(v.begin().column, 1u);
    EXPECT_EQ(v.end().line, 4u);
    EXPECT_EQ(v.end().column, 1u);
    const Member& name = v.members()[0];
    EXPECT_EQ(name.key_end.line, 2u);
    EXPECT_EQ(name.key_end.column, 8u);
    EXPECT_EQ(name.value.begin().column, 11u);
    EXPECT_EQ(name.value.end().column, 13u);
    const Value& list = v.members()[1].value;
    EXPECT_EQ(list.items()[1].begin().column, 12u);
    EXPECT_EQ(list.items()[1].end().column, 13u);
    EXPECT_EQ(list.end().line, 3u);
    EXPECT_EQ(list.end().column, 14u);
}

TEST(JsonParser, RefusesMalformedTextNamingTheFault) {
    struct Case {
        std::string text;
        std::string error;
    };
    // The column is where the fault was found, and 0 for empty text. A byte-order mark is not a
    // value. Trailing whitespace, newlines included, is accepted. "01" reads 0 and then meets a
    // trailing 1.
    const Case cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"  \n ", "EOF while parsing a value at line 2 column 1"},
        {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
        {"{} x", "trailing characters at line 1 column 4"},
        {"{}\n\n", ""},
        {"[1,2", "EOF while parsing a list at line 1 column 4"},
        {"[1,]", "trailing comma at line 1 column 4"},
        {"[1 2]", "expected `,` or `]` at line 1 column 4"},
        {R"({"a":1,})", "trailing comma at line 1 column 8"},
        {R"({"a" 1})", "expected `:` at line 1 column 6"},
        {R"({"a":1 "b":2})", "expected `,` or `}` at line 1 column 8"},
        {"{a:1}", "key must be a string at line 1 column 2"},
        {R"({"a":1)", "EOF while parsing an object at line 1 column 6"},
        {"{\n  \"a\": tru\n}", "expected ident at line 2 column 11"},
        {"nul", "EOF while parsing a value at line 1 column 3"},
        {"\"abc", "EOF while parsing a string at line 1 column 4"},
        {"\"a\tb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
        {R"("\x")", "invalid escape at line 1 column 3"},
        {R"("\u12G4")", "invalid escape at line 1 column 6"},
        {R"("\ud83d")", "lone leading surrogate in hex escape at line 1 column 8"},
        {R"("\udc1f")", "lone trailing surrogate in hex escape at line 1 column 7"},
        {"\"\xff\"", "invalid unicode code point at line 1 column 2"},
        {"01", "trailing characters at line 1 column 2"},
        {"-", "invalid number at line 1 column 1"},
        {"1.", "invalid number at line 1 column 2"},
        {"1e+", "invalid number at line 1 column 3"},
        {".5", "expected value at line 1 column 1"},
        {"1e400", "number out of range at line 1 column 5"},
        {"-1e400", "number out of range at line 1 column 6"},
        {"NaN", "expected value at line 1 column 1"},
    };
    for (const auto& c : cases) {
        const auto result = parse_json(c.text);
        // An empty expected error means the text must parse.
        if (c.error.empty()) {
            EXPECT_TRUE(result.ok()) << c.text;
        } else {
            ASSERT_FALSE(result.ok()) << c.text;
            EXPECT_EQ(result.error(), c.error) << c.text;
        }
    }
}

// kMaxNesting levels parse. The error lands on the 129th bracket, so parsing stops at the first
// level past the limit instead of descending through all 100000 brackets.
TEST(JsonParser, RefusesNestingBeyondTheLimitWithoutExhaustingTheStack) {
    EXPECT_TRUE(parse_json(std::string(kMaxNesting, '[') + std::string(kMaxNesting, ']')).ok());
    const auto deep = parse_json(std::string(100000, '['));
    ASSERT_FALSE(deep.ok());
    EXPECT_EQ(deep.error(), "recursion limit exceeded at line 1 column 129");
}

// The writer must reproduce escaped quote, newline and U+0001 while leaving non-ASCII raw, and
// keep 2.5 and 1e20 exactly as written.
TEST(JsonParser, CompactTextRoundTrips) {
    const std::string text = R"({"a":[1,-2,2.5,1e20,true,false,null],"b":{"c":"\"\n\u0001é"}})";
    EXPECT_EQ(to_compact_text(parse_ok(text)), text);
}

}  // namespace
}  // namespace sondrel::json
