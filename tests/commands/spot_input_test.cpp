/*
 * Checks read_spot_input on values parsed by parse_json. The input may be an object with named
 * fields or an eight-element array in field order. Unknown keys are ignored and null counts as
 * absent. Bad values are refused with exact error texts.
 */
#include "lib/commands/spot_input_reader.hpp"

#include <gtest/gtest.h>

#include "json/json_parser.hpp"

namespace sondrel {
namespace {

// A parse failure is recorded and its error returned, so only parsed JSON reaches the reader.
Result<SpotInput> read(std::string_view text) {
    auto value = json::parse_json(text);
    EXPECT_TRUE(value.ok()) << text;
    if (!value) return std::move(value).take_error();
    return read_spot_input(*value);
}

TEST(SpotInputReading, ReadsEveryFieldAndIgnoresUnknownKeys) {
    // The colour key is not a SpotInput field and is skipped without error. Integers such as 10
    // and 12 are accepted where a float is expected.
    const auto input = read(R"({"name":"Rạn","lat":10,"lon":106.5,"note":"n","species":["a","b"],
        "depthM":12,"rating":4,"source":"ai","colour":{"x":[1]}})");
    ASSERT_TRUE(input.ok()) << input.error();
    EXPECT_EQ(input->name, "Rạn");
    EXPECT_EQ(input->lat, 10.0);
    EXPECT_EQ(input->lon, 106.5);
    EXPECT_EQ(input->note, "n");
    EXPECT_EQ(input->species, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(input->depth_m, 12.0);
    EXPECT_EQ(input->rating, 4);
    EXPECT_EQ(input->source, "ai");
}

TEST(SpotInputReading, NullAndAbsentAreTheSame) {
    const auto input = read(R"({"name":null,"note":null,"rating":null})");
    ASSERT_TRUE(input.ok());
    EXPECT_FALSE(input->name.has_value());
    EXPECT_FALSE(input->note.has_value());
    EXPECT_FALSE(input->rating.has_value());
    EXPECT_FALSE(input->lat.has_value());
}

TEST(SpotInputReading, RefusesBadValuesWithTheReaderTexts) {
    struct Case {
        const char* json;
        const char* error;
    };
    // rating must be a whole number from 0 to 255, and 5.0 is refused as a float even though its
    // value is whole. An array must have exactly eight elements, with different messages for too
    // few and too many.
    const Case cases[] = {
        {R"({"rating":5.0})", "invalid type: floating point `5.0`, expected u8"},
        {R"({"rating":2.5})", "invalid type: floating point `2.5`, expected u8"},
        {R"({"rating":300})", "invalid value: integer `300`, expected u8"},
        {R"({"rating":-1})", "invalid value: integer `-1`, expected u8"},
        {R"({"lat":"10"})", R"(invalid type: string "10", expected f64)"},
        {R"({"name":5})", "invalid type: integer `5`, expected a string"},
        {R"({"species":"Cá thu"})", R"(invalid type: string "Cá thu", expected a sequence)"},
        {R"({"species":["a",7]})", "invalid type: integer `7`, expected a string"},
        {R"({"name":"a","name":"b"})", "duplicate field `name`"},
        {R"("Rạn")", R"(invalid type: string "Rạn", expected struct SpotInput)"},
        {"null", "invalid type: null, expected struct SpotInput"},
        {R"(["a",1,2])", "invalid length 3, expected struct SpotInput with 8 elements"},
        {R"(["a",1,2,null,null,null,null,null,9])", "invalid length 9, expected fewer elements in array"},
    };
    for (const auto& c : cases) {
        const auto input = read(c.json);
        ASSERT_FALSE(input.ok()) << c.json;
        EXPECT_EQ(input.error(), c.error) << c.json;
    }
}

TEST(SpotInputReading, AcceptsTheArrayForm) {
    // Positions are name, lat, lon, note, species, depthM, rating and source in that order, and
    // the integer -106 is read as -106.0.
    const auto input = read(R"(["Rạn",10.25,-106,null,["mực"],0,5,"own_vessel"])");
    ASSERT_TRUE(input.ok()) << input.error();
    EXPECT_EQ(input->name, "Rạn");
    EXPECT_EQ(input->lon, -106.0);
    EXPECT_FALSE(input->note.has_value());
    EXPECT_EQ(input->rating, 5);
    EXPECT_EQ(input->source, "own_vessel");
}

}  // namespace
}  // namespace sondrel
