/*
 * Tests the UTF-8 text helpers. trim_white_space drops Unicode White_Space characters from both
 * ends and leaves other characters and invalid bytes alone. cut_chars and count_chars count scalar
 * values, so a multibyte letter or an emoji counts as one. utf8_lossy replaces each maximal
 * ill-formed subsequence with one U+FFFD, and for every case here its result passes is_valid_utf8.
 */
#include "text/unicode_text.hpp"

#include <gtest/gtest.h>

namespace sondrel {
namespace {

TEST(WhiteSpace, TrimsEveryWhiteSpaceCharacterButNotTheByteOrderMark) {
    struct Case {
        std::string input;
        std::string expected;
    };
    const Case cases[] = {
        {" \t\r\n\v\fabc \r\n", "abc"},
        {"\u0085\u00a0\u1680x\u2000\u200a", "x"},
        {"\u2028\u2029\u202f\u205f\u3000y\u3000", "y"},
        {"\ufeffz\ufeff", "\ufeffz\ufeff"},
        {"\u200bz", "\u200bz"},  // zero width space is not White_Space
        {"   ", ""},
        {"", ""},
        {"a b", "a b"},
        {"\xff x \xff", "\xff x \xff"},  // invalid bytes stay
    };
    for (const auto& c : cases) {
        // Streaming the input into the failure message makes a failing case name itself.
        EXPECT_EQ(trim_white_space(c.input), c.expected) << c.input;
    }
}

TEST(CutChars, CountsScalarValuesNotBytes) {
    // The three characters of "Tàu" take four bytes, because à takes two, so a cut by bytes would
    // split it.
    EXPECT_EQ(cut_chars("Tàu cá", 3), "Tàu");
    EXPECT_EQ(cut_chars("🐟🐟🐟", 2), "🐟🐟");
    // A limit past the end returns the whole text, and a limit of zero returns an empty one.
    EXPECT_EQ(cut_chars("ab", 5), "ab");
    EXPECT_EQ(cut_chars("ab", 0), "");
    // Eight: each accented letter, each space and the fish count as one.
    EXPECT_EQ(count_chars("Tàu cá 🐟"), 8u);
}

TEST(Utf8Lossy, ReplacesEachMaximalIllFormedSubsequence) {
    struct Case {
        std::string input;
        std::string expected;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"a\xffz", "a\ufffdz"},
        {"\xe2\x82", "\ufffd"},           // truncated three-byte sequence: one replacement
        {"\xe2\x82z", "\ufffdz"},
        {"\xc0\xaf", "\ufffd\ufffd"},     // overlong: each byte replaced
        {"\xed\xa0\x80", "\ufffd\ufffd\ufffd"},  // surrogate
        {"\xf4\x90\x80\x80", "\ufffd\ufffd\ufffd\ufffd"},  // above U+10FFFF
        {"é\xf0\x9f\x90", "é\ufffd"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8_lossy(c.input), c.expected);
        // Each result is also checked for validity, so no replacement may leave a partial sequence
        // behind.
        EXPECT_TRUE(is_valid_utf8(utf8_lossy(c.input)));
    }
    // A truncated sequence is rejected, and a complete four-byte one is accepted.
    EXPECT_FALSE(is_valid_utf8("\xc3"));
    EXPECT_TRUE(is_valid_utf8("\xf0\x9f\x90\x9f"));
}

}  // namespace
}  // namespace sondrel
