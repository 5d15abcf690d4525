/*
 * Tests parse_semantic_version, to_string and compare_versions. Valid texts must print back
 * exactly as read, and texts outside the grammar must be refused. A chain of versions checks
 * ranking, which also orders build metadata. One case checks numeric identifiers longer than any
 * machine integer.
 */
#include "updater/semantic_version.hpp"

#include <gtest/gtest.h>

namespace sondrel::updater {
namespace {

TEST(SemanticVersion, ReadsAndWritesBackFullVersions) {
    // Each text must print back unchanged. That includes leading zeros in build metadata ("+001")
    // and a major of 18446744073709551615, the largest 64-bit value.
    for (const char* text : {"0.4.8", "1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-0.3.7", "1.0.0-x.7.z.92",
                             "1.0.0-x-y-z.--", "1.0.0+20130313144700", "1.0.0-beta+exp.sha.5114f85",
                             "1.0.0+21AF26D3----117B344092BD", "18446744073709551615.0.0", "1.0.0+001"}) {
        SCOPED_TRACE(text);
        const auto version = parse_semantic_version(text);
        ASSERT_TRUE(version) << version.error();
        EXPECT_EQ(to_string(*version), text);
    }
    const auto version = parse_semantic_version("1.2.3-rc.1+build.5");
    ASSERT_TRUE(version);
    EXPECT_EQ(version->major, 1u);
    EXPECT_EQ(version->minor, 2u);
    EXPECT_EQ(version->patch, 3u);
    EXPECT_EQ(version->pre_release, (std::vector<std::string>{"rc", "1"}));
    EXPECT_EQ(version->build, (std::vector<std::string>{"build", "5"}));
}

TEST(SemanticVersion, RefusesWhatTheStandardDoesNotAllow) {
    // These are refused: leading zeros in core numbers or numeric pre-release identifiers
    // ("1.2.3-01"), empty identifiers ("a..b"), surrounding spaces, a "v" prefix, an empty suffix
    // after "-" or "+", characters such as "_" or "ä", and a major one past the 64-bit maximum.
    for (const char* text : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.02.3", "1.2.03", "v1.2.3", " 1.2.3",
                             "1.2.3 ", "1.2.3-", "1.2.3+", "1.2.3-01", "1.2.3-a..b", "1.2.3-a_b", "1.2.3+a..b",
                             "1.2.3+ä", "-1.2.3", "1.-2.3", "18446744073709551616.0.0", "1.2.x"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parse_semantic_version(text));
    }
}

// Build metadata ranks here as well: 0.4.8 < 0.4.8+1 < 0.4.8+2 < 0.4.8+10. Numeric identifiers
// compare as numbers, "+10.a" is above "+10" because it has more identifiers, and alphanumeric
// "+a" is above numeric ones.
TEST(SemanticVersion, RanksByPrecedenceThenBuildMetadata) {
    // Each version ranks strictly above the one before it.
    const char* ascending[] = {
        "0.4.7",         "0.4.8-alpha",   "0.4.8-alpha.1", "0.4.8-alpha.beta", "0.4.8-beta",
        "0.4.8-beta.2",  "0.4.8-beta.11", "0.4.8-rc.1",    "0.4.8",            "0.4.8+1",
        "0.4.8+2",       "0.4.8+10",      "0.4.8+10.a",    "0.4.8+a",          "0.4.9",
        "0.5.0",         "0.10.0",        "1.0.0",         "10.0.0",
    };
    // Each neighbouring pair is compared in both directions, so a comparison that ignored argument
    // order would fail.
    for (std::size_t i = 1; i < std::size(ascending); ++i) {
        SCOPED_TRACE(std::string(ascending[i - 1]) + " < " + ascending[i]);
        const auto lower = parse_semantic_version(ascending[i - 1]);
        const auto higher = parse_semantic_version(ascending[i]);
        ASSERT_TRUE(lower && higher);
        EXPECT_EQ(compare_versions(*lower, *higher), std::strong_ordering::less);
        EXPECT_EQ(compare_versions(*higher, *lower), std::strong_ordering::greater);
    }
    const auto same = parse_semantic_version("1.0.0-rc.1+b.2");
    ASSERT_TRUE(same);
    EXPECT_EQ(compare_versions(*same, *same), std::strong_ordering::equal);
}

TEST(SemanticVersion, ComparesNumericIdentifiersOfAnyLength) {
    // Both numbers exceed 64 bits, so the comparison must work on digit strings. Here the shorter
    // one ranks lower.
    const auto shorter = parse_semantic_version("1.0.0-99999999999999999999999");
    const auto longer = parse_semantic_version("1.0.0-100000000000000000000000");
    ASSERT_TRUE(shorter && longer);
    EXPECT_EQ(compare_versions(*shorter, *longer), std::strong_ordering::less);
}

}  // namespace
}  // namespace sondrel::updater
