// Reading the chat's attached zone from the page's JSON.
#include <gtest/gtest.h>

#include "assistant/request/zone_context.hpp"
#include "json/json_parser.hpp"

namespace sondrel {
namespace {

// Parses the text first and expects that to succeed, so every failure the tests see comes from
// read_zone_context, called here with an empty second argument.
Result<ZoneContext> read(std::string_view text) {
    auto value = json::parse_json(text);
    EXPECT_TRUE(value) << value.error();
    return read_zone_context(*value, {});
}

// The object form takes its fields by name and ignores the unknown key "x"; a null id or name
// reads as absent and a missing drawn reads as false. The array form takes them by position, and
// three elements fill id, name and ring.
TEST(ZoneContextReader, ReadsObjectsAndArrays) {
    auto zone = read(R"({"id":"z1","name":"Bãi","ring":[[106,10],[107,10],[107,11]],"drawn":true,"x":{}})");
    ASSERT_TRUE(zone) << zone.error();
    EXPECT_EQ(zone->id, "z1");
    EXPECT_EQ(zone->name, "Bãi");
    EXPECT_EQ(zone->ring, (Ring{{106, 10}, {107, 10}, {107, 11}}));
    EXPECT_TRUE(zone->drawn);

    auto bare = read(R"({"ring":[],"id":null,"name":null})");
    ASSERT_TRUE(bare) << bare.error();
    EXPECT_FALSE(bare->id);
    EXPECT_FALSE(bare->name);
    EXPECT_FALSE(bare->drawn);

    auto array = read(R"([null,"n",[[1,2]]])");
    ASSERT_TRUE(array) << array.error();
    EXPECT_EQ(array->ring, (Ring{{1, 2}}));
    EXPECT_FALSE(array->drawn);
}

// Each error text is compared in full. A null is refused for drawn though accepted for id and
// name, a repeated key is refused, and every ring point must be exactly two numbers.
TEST(ZoneContextReader, Refusals) {
    struct Case {
        const char* json;
        const char* error;
    };
    const Case cases[] = {
        {R"({"name":"n"})", "missing field `ring`"},
        {R"({"ring":[],"drawn":null})", "invalid type: null, expected a boolean"},
        {R"({"ring":[],"ring":[]})", "duplicate field `ring`"},
        {R"({"ring":[[1,2,3]]})", "invalid length 3, expected an array of length 2"},
        {R"({"ring":[[1]]})", "invalid length 1, expected an array of length 2"},
        {R"({"ring":[[1,"2"]]})", "invalid type: string \"2\", expected f64"},
        {R"({"ring":null})", "invalid type: null, expected a sequence"},
        {R"({"ring":[],"id":5})", "invalid type: integer `5`, expected a string"},
        {R"(["a","b"])", "invalid length 2, expected struct ZoneContext with 4 elements"},
        {R"("zone")", "invalid type: string \"zone\", expected struct ZoneContext"},
    };
    // ASSERT_FALSE ends the test at the first input that reads, so the later cases only run once
    // the earlier ones are refused.
    for (const Case& c : cases) {
        auto zone = read(c.json);
        ASSERT_FALSE(zone) << c.json;
        EXPECT_EQ(zone.error(), c.error) << c.json;
    }
}

}  // namespace
}  // namespace sondrel
