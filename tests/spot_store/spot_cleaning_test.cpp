/*
 * Tests the checks a fishing spot passes before it is stored: the name, the coordinates, depth,
 * rating, source and species list, and the species JSON text. Each check hands back either a
 * cleaned value, read here with *, or an error text, read with .error(). The coordinate and depth
 * errors repeat the refused numbers, so the tests pin the exact way those numbers are printed.
 * Names are cut by character, not by byte, and species are deduplicated in order before the
 * twelve-name cap is applied.
 */
#include "store/spot_cleaning.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace sondrel {
namespace {

TEST(SpotCleaning, NamesAreTrimmedCutAndRequired) {
    EXPECT_EQ(*clean_spot_name("  Rạn Hòn Khoai \n"), "Rạn Hòn Khoai");
    const std::string long_name(100, 'a');
    EXPECT_EQ(*clean_spot_name(long_name), std::string(80, 'a'));
    std::string vietnamese;
    // "ệ" is 3 bytes in UTF-8, so the input is 270 bytes. The expected value keeps 80 whole
    // characters, which is 240 bytes, where an 80-byte cut would split a character.
    for (int i = 0; i < 90; ++i) vietnamese += "ệ";
    std::string expected;
    for (int i = 0; i < 80; ++i) expected += "ệ";
    EXPECT_EQ(*clean_spot_name(vietnamese), expected);  // characters, not bytes
    // Whitespace, including tab, U+3000 and newline, is trimmed before the emptiness test. A name
    // that is only spaces therefore gets the same error as an empty one.
    for (const char* blank : {"", "   ", "\t\u3000\n"}) {
        EXPECT_EQ(clean_spot_name(blank).error(), "Ngư trường cần có tên") << blank;
    }
}

// The bounds are inclusive: ±90 latitude and ±180 longitude are accepted. The error prints numbers
// in their shortest form: 91 rather than 91.0, NaN as "NaN" and infinity as "inf".
TEST(SpotCleaning, CoordinatesIncludeTheirBoundsAndNameTheRefusedPair) {
    struct Case {
        double lat;
        double lon;
        std::string error;  // empty: valid
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {90, -180, ""},
        {-90, 180, ""},
        {0, 0, ""},
        {90.5, 10, "Tọa độ không hợp lệ: 90.5, 10"},
        {-0.5, 181.25, "Tọa độ không hợp lệ: -0.5, 181.25"},
        {91, 0.1, "Tọa độ không hợp lệ: 91, 0.1"},
        {nan, 0, "Tọa độ không hợp lệ: NaN, 0"},
        {10, inf, "Tọa độ không hợp lệ: 10, inf"},
    };
    for (const auto& c : cases) {
        const Status status = check_spot_coordinates(c.lat, c.lon);
        // An empty expected text means valid, so one comparison covers both outcomes.
        EXPECT_EQ(status.ok() ? "" : status.error(), c.error) << c.lat << ", " << c.lon;
    }
}

// Both ends, 0 and 12000, are accepted.
TEST(SpotCleaning, DepthFromZeroTo12000) {
    EXPECT_EQ(*check_spot_depth(0), 0.0);
    EXPECT_EQ(*check_spot_depth(12000), 12000.0);
    // -0.0 passes, and the returned zero has no sign bit.
    const double negative_zero = *check_spot_depth(-0.0);
    EXPECT_FALSE(std::signbit(negative_zero));
    EXPECT_EQ(check_spot_depth(-0.5).error(), "Độ sâu không hợp lệ: -0.5");
    EXPECT_EQ(check_spot_depth(12000.5).error(), "Độ sâu không hợp lệ: 12000.5");
    // 1e20 is written out in full digits, with no exponent.
    EXPECT_EQ(check_spot_depth(1e20).error(), "Độ sâu không hợp lệ: 100000000000000000000");
}

TEST(SpotCleaning, RatingFromOneToFive) {
    // A rating is a std::uint8_t, so 255 is the largest value that can be passed, and it is
    // refused like 0 and 6.
    for (std::uint8_t ok : {1, 3, 5}) EXPECT_EQ(*check_spot_rating(ok), ok);
    for (std::uint8_t bad : {0, 6, 255}) {
        EXPECT_EQ(check_spot_rating(bad).error(), "Đánh giá phải từ 1 đến 5");
    }
}

// The source is trimmed but compared with case: "AI", "gps", an empty string and an absent source
// all become "manual", while only "ai", "own_vessel" and "manual" are kept.
TEST(SpotCleaning, SourceIsOneOfThreeValues) {
    const std::pair<std::optional<std::string>, const char*> cases[] = {
        {std::nullopt, "manual"}, {"ai", "ai"},          {"  ai \t", "ai"},
        {"AI", "manual"},         {"own_vessel", "own_vessel"}, {"manual", "manual"},
        {"gps", "manual"},        {"", "manual"},
    };
    for (const auto& [given, stored] : cases) EXPECT_EQ(clean_spot_source(given), stored);
}

TEST(SpotCleaning, SpeciesAreTrimmedDeduplicatedAndCapped) {
    using List = std::vector<std::string>;
    struct Case {
        List given;
        List kept;
    };
    List thirteen;
    for (int i = 1; i <= 13; ++i) thirteen.push_back("Loài " + std::to_string(i));
    const List first_twelve(thirteen.begin(), thirteen.begin() + 12);
    List with_repeats_after_twelve = first_twelve;
    // "loài 1" differs from "Loài 1" only in the ASCII letter case, so it is dropped. Because the
    // result is still all of the first twelve, the dropped repeat did not use up a slot.
    with_repeats_after_twelve.insert(with_repeats_after_twelve.begin() + 1, "loài 1");
    const Case cases[] = {
        {{"Mackerel", "mackerel", "   ", "Squid"}, {"Mackerel", "Squid"}},
        {{" Cá thu ", "Cá thu"}, {"Cá thu"}},
        // Only ASCII letters compare without case: Ệ and ệ are two names.
        {{"Cá Ệ", "Cá ệ"}, {"Cá Ệ", "Cá ệ"}},
        {thirteen, first_twelve},
        // A repeat does not count towards the twelve.
        {with_repeats_after_twelve, first_twelve},
        {{std::string(100, 'x')}, {std::string(80, 'x')}},
        {{}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(clean_spot_species(c.given), c.kept);
}

TEST(SpotCleaning, SpeciesTextIsCompactJsonWithCharactersAsTheyAre) {
    EXPECT_EQ(species_json_text({"Cá thu", "say \"hi\""}), R"(["Cá thu","say \"hi\""])");
    EXPECT_EQ(species_json_text({}), "[]");
    EXPECT_EQ(species_from_json_text(R"(["Cá thu","mực"])"), (std::vector<std::string>{"Cá thu", "mực"}));
    // Any text that is not a JSON array of strings reads as an empty list rather than as an error.
    for (const char* damaged : {"", "not json", "{}", "[1,2]", "[\"a\",null]", "\"a\""}) {
        EXPECT_TRUE(species_from_json_text(damaged).empty()) << damaged;
    }
}

}  // namespace
}  // namespace sondrel
