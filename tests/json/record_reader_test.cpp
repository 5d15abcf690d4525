/*
 * Checks how parsed JSON values are read into typed numbers, strings, lists and records, and the
 * text of each refusal. A wrong kind of value is reported as "invalid type" and a right kind out
 * of range as "invalid value", each naming what was expected. When the context asks for positions,
 * the message ends with the line and column of the offending text. A record can come from an
 * object, read by key, or from an array, read in field order.
 */
#include "json/record_reader.hpp"

#include <gtest/gtest.h>

#include "json/json_parser.hpp"
#include "json/parse_ok.hpp"

namespace sondrel::json {
namespace {

// The same refusal gains " at line L column C" under kFromFile and has no position under
// kInMemory. The duplicate-field and list cases below show both forms.
const ReadContext kInMemory{};
const ReadContext kFromFile{.with_positions = true};

TEST(RecordReader, DescribesRefusedValuesInTheUsualVocabulary) {
    struct Case {
        const char* json;
        const char* expected_type;
        std::string error;
    };
    // Strings are quoted with their JSON escapes kept, numbers and booleans are set in backticks,
    // and arrays and objects are named only by kind. A float keeps its point, so 5.0 is not shown
    // as 5.
    const Case cases[] = {
        {R"("x")", "f64", R"(invalid type: string "x", expected f64)"},
        {R"("a\"b\n")", "f64", R"(invalid type: string "a\"b\n", expected f64)"},
        {"null", "a string", "invalid type: null, expected a string"},
        {"true", "f64", "invalid type: boolean `true`, expected f64"},
        {"-3", "a string", "invalid type: integer `-3`, expected a string"},
        {"5.0", "u8", "invalid type: floating point `5.0`, expected u8"},
        {"2.5", "u8", "invalid type: floating point `2.5`, expected u8"},
        {"1e20", "i64", "invalid type: floating point `1e20`, expected i64"},
        {"[1]", "a string", "invalid type: sequence, expected a string"},
        {"{}", "a boolean", "invalid type: map, expected a boolean"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(invalid_type(parse_ok(c.json), c.expected_type, kInMemory).text, c.error) << c.json;
    }
}

TEST(RecordReader, IntegersMustBeWholeAndInRange) {
    struct Case {
        const char* json;
        std::string u8_result;   // the number, or the error
        std::string i64_result;
    };
    // "3e0" is refused as a float even though it is whole, so wholeness follows the JSON text and
    // not the value. 9223372036854775808 is one past the i64 maximum: i64 refuses it as an integer
    // out of range, not as a float.
    const Case cases[] = {
        {"0", "0", "0"},
        {"255", "255", "255"},
        {"300", "invalid value: integer `300`, expected u8", "300"},
        {"-1", "invalid value: integer `-1`, expected u8", "-1"},
        {"5.0", "invalid type: floating point `5.0`, expected u8",
         "invalid type: floating point `5.0`, expected i64"},
        {"3e0", "invalid type: floating point `3.0`, expected u8",
         "invalid type: floating point `3.0`, expected i64"},
        {"9223372036854775807", "invalid value: integer `9223372036854775807`, expected u8",
         "9223372036854775807"},
        {"9223372036854775808", "invalid value: integer `9223372036854775808`, expected u8",
         "invalid value: integer `9223372036854775808`, expected i64"},
        {"-9223372036854775808", "invalid value: integer `-9223372036854775808`, expected u8",
         "-9223372036854775808"},
        {R"("3")", R"(invalid type: string "3", expected u8)",
         R"(invalid type: string "3", expected i64)"},
    };
    for (const auto& c : cases) {
        const Value v = parse_ok(c.json);
        // The number or the error text is folded into one string, so a single expected column
        // covers both outcomes.
        const auto small = read_u8(v, kInMemory);
        EXPECT_EQ(small.ok() ? std::to_string(*small) : small.error(), c.u8_result) << c.json;
        const auto wide = read_i64(v, kInMemory);
        EXPECT_EQ(wide.ok() ? std::to_string(*wide) : wide.error(), c.i64_result) << c.json;
    }
    // 65536 is one past the u16 maximum, while 4294967295, the u32 maximum, is accepted. An f64
    // reader takes the integer 7 as 7.0.
    EXPECT_EQ(read_u16(parse_ok("65536"), kInMemory).error(),
              "invalid value: integer `65536`, expected u16");
    EXPECT_EQ(*read_u32(parse_ok("4294967295"), kInMemory), 4294967295u);
    EXPECT_EQ(*read_f64(parse_ok("7"), kInMemory), 7.0);
}

constexpr std::string_view kCallFields[] = {"url", "method", "body", "token", "acceptLanguage"};
// The 5 is the number of leading values an array must hold. The length messages below still quote
// the full field count.
const RecordShape kCall{"DesktopApiCall", kCallFields, 5};

TEST(RecordReader, ObjectFormIgnoresUnknownKeysAndRefusesDuplicates) {
    // The unknown key "zzz" is skipped even though its value is nested. An absent key makes get
    // return nullptr, as for body. An explicit null gives a pointer to a null Value, as for token,
    // which read_optional turns into an empty optional.
    const Value v = parse_ok(R"({"zzz":[1,{}],"method":"GET","url":"https://x","token":null})");
    auto record = read_record(v, kCall, kInMemory);
    ASSERT_TRUE(record.ok()) << record.error();
    EXPECT_EQ((*record->require(0))->as_string(), "https://x");
    EXPECT_EQ((*record->require(1))->as_string(), "GET");
    EXPECT_EQ(record->get(2), nullptr);
    ASSERT_NE(record->get(3), nullptr);
    EXPECT_TRUE(record->get(3)->is_null());
    const auto token = read_optional(record->get(3), kInMemory, read_string);
    ASSERT_TRUE(token.ok());
    EXPECT_FALSE(token->has_value());

    const Value twice = parse_ok(R"({"url":"a","method":"GET","url":"b"})");
    EXPECT_EQ(read_record(twice, kCall, kInMemory).error(), "duplicate field `url`");
    // Column 31 is the closing quote of the second "url" key, so positions mark the last character
    // of the offending token.
    EXPECT_EQ(read_record(twice, kCall, kFromFile).error(),
              "duplicate field `url` at line 1 column 31");
    // Keys are compared exactly: another case is another (unknown) key.
    const Value cased = parse_ok(R"({"URL":"a","method":"GET"})");
    auto without_url = read_record(cased, kCall, kInMemory);
    ASSERT_TRUE(without_url.ok());
    // Reading the object succeeds; the absence of a field is reported only when require asks for
    // it.
    EXPECT_EQ(without_url->require(0).error(), "missing field `url`");
}

TEST(RecordReader, MissingFieldPointsAtTheEndOfTheRecord) {
    const Value v = parse_ok("{\n  \"url\": \"a\"\n}");
    auto record = read_record(v, kCall, kFromFile);
    ASSERT_TRUE(record.ok());
    EXPECT_EQ(record->require(1).error(), "missing field `method` at line 3 column 1");
}

TEST(RecordReader, ArrayFormTakesValuesInFieldOrder) {
    struct Case {
        const char* json;
        std::string error;  // empty: accepted
    };
    const Case cases[] = {
        {R"(["https://x","GET",null,null,null])", ""},
        {R"(["https://x","GET"])", "invalid length 2, expected struct DesktopApiCall with 5 elements"},
        {"[]", "invalid length 0, expected struct DesktopApiCall with 5 elements"},
        {R"(["u","GET",null,null,null,1])", "invalid length 6, expected fewer elements in array"},
        {R"("https://x")", R"(invalid type: string "https://x", expected struct DesktopApiCall)"},
        {"null", "invalid type: null, expected struct DesktopApiCall"},
        {"7", "invalid type: integer `7`, expected struct DesktopApiCall"},
    };
    for (const auto& c : cases) {
        const Value v = parse_ok(c.json);
        const auto record = read_record(v, kCall, kInMemory);
        if (c.error.empty()) {
            ASSERT_TRUE(record.ok()) << c.json;
            EXPECT_EQ(record->get(1)->as_string(), "GET");
        } else {
            ASSERT_FALSE(record.ok()) << c.json;
            EXPECT_EQ(record.error(), c.error) << c.json;
        }
    }
}

TEST(RecordReader, ShortArraysAreAcceptedDownToTheRequiredLength) {
    constexpr std::string_view fields[] = {"id", "kind", "enabled", "host", "port", "path", "baud", "label"};
    // The id may be left out (it has a default), the kind may not: any array
    // shorter than two values is refused at the kind, the second value.
    const RecordShape source{"ManualSource", fields, 2, 1};
    EXPECT_EQ(read_record(parse_ok(R"(["a"])"), source, kInMemory).error(),
              "invalid length 1, expected struct ManualSource with 8 elements");
    // The empty array is also reported as length 1, not 0: the count is the kind's position, not
    // the array's size.
    EXPECT_EQ(read_record(parse_ok("[]"), source, kInMemory).error(),
              "invalid length 1, expected struct ManualSource with 8 elements");
    auto two = read_record(parse_ok(R"(["a","udp"])"), source, kInMemory);
    ASSERT_TRUE(two.ok());
    // Values past the given ones read as absent, like missing keys in the object form.
    EXPECT_EQ(two->get(2), nullptr);
}

TEST(RecordReader, ListsReadEachElementAndNameTheFirstBadOne) {
    const auto ok = read_list(parse_ok("[1, 2, 65535]"), kInMemory, read_u16);
    ASSERT_TRUE(ok.ok());
    EXPECT_EQ(*ok, (std::vector<std::uint16_t>{1, 2, 65535}));
    const auto bad = read_list(parse_ok("[\n1,\n-2]"), kFromFile, read_u16);
    // Column 2 is the "2" of "-2" on the third line. The first bad element's own error is passed
    // through with its position.
    EXPECT_EQ(bad.error(), "invalid value: integer `-2`, expected u16 at line 3 column 2");
    EXPECT_EQ(read_list(parse_ok("null"), kInMemory, read_u16).error(),
              "invalid type: null, expected a sequence");
}

TEST(RecordReader, UnknownVariantListsTheChoices) {
    constexpr std::string_view kinds[] = {"udp", "tcp", "serial", "gpsd"};
    // The key is matched exactly, so "UDP" is unknown, and the choices are listed in the order
    // given.
    EXPECT_EQ(unknown_variant("UDP", kinds, {}, kInMemory).text,
              "unknown variant `UDP`, expected one of `udp`, `tcp`, `serial`, `gpsd`");
}

}  // namespace
}  // namespace sondrel::json
