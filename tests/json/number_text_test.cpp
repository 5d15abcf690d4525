/*
 * Pins down the two ways a double becomes number text. Plain text gives the shortest digits that
 * read back to the same double and never an exponent, even for 1e20 or 1e-7. Float text always
 * keeps a point, as in 5.0 and -0.0, and uses an exponent only at the extremes.
 */
#include "json/number_text.hpp"

#include <gtest/gtest.h>

namespace sondrel::json {
namespace {

TEST(PlainNumberText, ShortestDigitsWithoutExponent) {
    const std::pair<double, const char*> cases[] = {
        {-0.5, "-0.5"},           {91, "91"},         {181.25, "181.25"},
        {90.5, "90.5"},           {0.1, "0.1"},       {1e-7, "0.0000001"},
        {1e20, "100000000000000000000"},              {12000.000001, "12000.000001"},
        {-180, "-180"},           {0, "0"},           {1.0 / 3, "0.3333333333333333"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(plain_number_text(value), text);
}

TEST(FloatNumberText, KeepsPointAndUsesExponentForExtremes) {
    // The switch to an exponent falls between 1e15, still written out in full with .0, and 1e16.
    const std::pair<double, const char*> cases[] = {
        {5.0, "5.0"},   {2.5, "2.5"},       {-0.0, "-0.0"},      {1e20, "1e20"},
        {1e16, "1e16"}, {1e15, "1000000000000000.0"}, {1.5e-7, "1.5e-7"},
        {0.0001, "0.0001"}, {123.456, "123.456"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(float_number_text(value), text);
}

}  // namespace
}  // namespace sondrel::json
