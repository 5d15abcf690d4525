// The readers of the model's tool arguments and the slug and box checks:
// what counts as a number or a text, what is cut, and what is refused.
#include "assistant/tools/tool_args.hpp"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace sondrel {
namespace {

using nlohmann::json;

// JSON has three number kinds, and nlohmann parses them apart: "a" and "d" as integers, "b" as a
// signed integer, "e" (the largest unsigned 64-bit value) as an unsigned integer, and "c" and "f"
// as floats. The reader has to turn each kind into a double.
TEST(ToolNumberArg, TakesEveryKindOfJsonNumber) {
    const json args = json::parse(R"({"a":7,"b":-7,"c":7.5,"d":0,"e":18446744073709551615,"f":-1e308})");
    EXPECT_EQ(tool_number_arg(args, "a"), 7.0);
    EXPECT_EQ(tool_number_arg(args, "b"), -7.0);
    EXPECT_EQ(tool_number_arg(args, "c"), 7.5);
    EXPECT_EQ(tool_number_arg(args, "d"), 0.0);
    // The largest unsigned integer stays a large positive number.
    ASSERT_TRUE(tool_number_arg(args, "e").has_value());
    // As a double, 18446744073709551615 rounds to about 1.8447e19, so the check asks only for a
    // lower bound and does not depend on the rounding.
    EXPECT_GT(*tool_number_arg(args, "e"), 1.8e19);
    EXPECT_EQ(tool_number_arg(args, "f"), -1e308);
}

// Only a JSON number counts. The string "7", null, a boolean, the array [7], an object holding 7
// and a missing key all give nothing.
TEST(ToolNumberArg, AnythingButANumberIsAbsent) {
    const json args = json::parse(R"({"text":"7","null":null,"flag":true,"list":[7],"object":{"v":7}})");
    for (const char* key : {"text", "null", "flag", "list", "object", "missing"}) {
        EXPECT_FALSE(tool_number_arg(args, key).has_value()) << key;
    }
    // Arguments that are not an object give nothing either: an array read at key "0", a bare
    // string, and a null json.
    EXPECT_FALSE(tool_number_arg(json::parse("[7]"), "0").has_value());
    EXPECT_FALSE(tool_number_arg(json("7"), "a").has_value());
    EXPECT_FALSE(tool_number_arg(json(), "a").has_value());
}

// JSON text cannot spell infinity or NaN, so they are set straight into the json value here; the
// reader still refuses them.
TEST(ToolNumberArg, ANumberThatIsNotFiniteIsAbsent) {
    json args = json::object();
    args["inf"] = std::numeric_limits<double>::infinity();
    args["nan"] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(tool_number_arg(args, "inf").has_value());
    EXPECT_FALSE(tool_number_arg(args, "nan").has_value());
}

// The text is trimmed before it is cut. Two spaces, 80 x's and a newline give 60 x's at limit 60
// and all 80 at limit 120.
TEST(ToolTextArg, TrimsAndCutsToTheLimitInCharacters) {
    const std::string eighty(80, 'x');
    const json args = {{"t", "  " + eighty + "\n"}};
    EXPECT_EQ(tool_text_arg(args, "t", 60), std::string(60, 'x'));
    EXPECT_EQ(tool_text_arg(args, "t", 120), eighty);

    // Characters, not bytes: each "ư" is two bytes; U+3000 is white space.
    const json vietnamese = {{"t", "\u3000ưưưưư\u00a0"}};
    // The trim also removes U+3000 and U+00A0. At limit 3 the result keeps three "ư", which is six
    // bytes.
    EXPECT_EQ(tool_text_arg(vietnamese, "t", 3), "ưưư");
    EXPECT_EQ(tool_text_arg(vietnamese, "t", 40), "ưưưưư");
}

// A text that trims to nothing is absent, just like a value that is not a string or an argument
// list that is an array.
TEST(ToolTextArg, BlankOrNonTextIsAbsent) {
    const json args = json::parse(R"({"spaces":"   ","empty":"","number":5,"null":null,"list":["a"]})");
    for (const char* key : {"spaces", "empty", "number", "null", "list", "missing"}) {
        EXPECT_FALSE(tool_text_arg(args, key, 60).has_value()) << key;
    }
    EXPECT_FALSE(tool_text_arg(json::array({"a"}), "0", 60).has_value());
}

// From the cases: after trimming, a slug holds lower-case ASCII letters, digits, '-' and '_', and
// is 1 to 48 characters long. The length is measured after the trim, so 48 b's inside spaces pass.
// Upper case, an inner blank, '.', '/' and non-ASCII are refused.
TEST(CheckedSlug, AcceptsOnlyShortLowerCaseIds) {
    struct Case {
        std::string text;
        std::optional<std::string> slug;
    };
    const Case cases[] = {
        {"sst", "sst"},
        {"  chl-a_2 \t", "chl-a_2"},
        {std::string(48, 'a'), std::string(48, 'a')},
        {std::string(49, 'a'), std::nullopt},
        {" " + std::string(48, 'b') + " ", std::string(48, 'b')},
        {"SST", std::nullopt},
        {"Sst", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"s st", std::nullopt},
        {"s.st", std::nullopt},
        {"s/st", std::nullopt},
        {"cá", std::nullopt},
        {"\u3000wave\u3000", "wave"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(checked_slug(c.text), c.slug) << '"' << c.text << '"';
    }
}

// The box is west, south, east, north. Longitudes must lie in -180..180 and latitudes in -90..90,
// edges included. West must be strictly below east and south strictly below north, so a zero width
// or height fails. NaN and infinities fail too.
TEST(IsValidBbox, ChecksRangeOrderAndFiniteness) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::array<double, 4> box;
        bool valid;
    };
    const Case cases[] = {
        {{100, 5, 110, 12}, true},
        {{-180, -90, 180, 90}, true},
        {{110, 5, 100, 12}, false},    // west after east
        {{100, 12, 110, 5}, false},    // south above north
        {{100, 5, 100, 12}, false},    // no width
        {{100, 5, 110, 5}, false},     // no height
        {{-180.5, 5, 110, 12}, false},
        {{100, 5, 180.5, 12}, false},
        {{100, -90.5, 110, 12}, false},
        {{100, 5, 110, 90.5}, false},
        {{nan, 5, 110, 12}, false},
        {{100, 5, inf, 12}, false},
        {{-inf, -inf, inf, inf}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_valid_bbox(c.box), c.valid)
            << c.box[0] << "," << c.box[1] << "," << c.box[2] << "," << c.box[3];
    }
}

}  // namespace
}  // namespace sondrel
