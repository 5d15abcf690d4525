// Unicode lower-casing, accent folding and cutting texts with an ellipsis.
#include <gtest/gtest.h>

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <string>

#include "assistant/guide/accent_fold.hpp"
#include "assistant/tools/truncate_ellipsis.hpp"
#include "text/unicode_text.hpp"
#include "unicode_case/lower_case.hpp"

namespace sondrel {
namespace {

std::string nfd(const std::string& text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFDInstance(status);
    EXPECT_TRUE(U_SUCCESS(status));
    std::string out;
    normalizer->normalize(icu::UnicodeString::fromUTF8(text), status).toUTF8String(out);
    return out;
}

TEST(LowerCaseUnicode, FullRules) {
    struct Case {
        const char* text;
        const char* lower;
    };
    const Case cases[] = {
        {"ĐÀ NẴNG", "đà nẵng"},
        {"\u212A", "k"},             // Kelvin sign
        {"\u0130", "i\u0307"},       // dotted capital I: longer in lower case
        {"ΟΔΟΣ ΣΟΦΊΑ", "οδος σοφία"},  // final sigma by its context
        {"ÆØÅ ÇÑ", "æøå çñ"},
        {"abc 123 ☂", "abc 123 ☂"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(lower_case_unicode(c.text), c.lower) << c.text;
    // Bytes that are not UTF-8 survive.
    EXPECT_EQ(lower_case_unicode("A\xFF" "B"), "a\xFF" "b");
}

TEST(FoldToAscii, EveryLetterOfTheTable) {
    struct Row {
        const char* base;
        const char* lower;
        const char* upper;
    };
    const Row rows[] = {
        {"a", "àáảãạăằắẳẵặâầấẩẫậ", "ÀÁẢÃẠĂẰẮẲẴẶÂẦẤẨẪẬ"},
        {"e", "èéẻẽẹêềếểễệ", "ÈÉẺẼẸÊỀẾỂỄỆ"},
        {"i", "ìíỉĩị", "ÌÍỈĨỊ"},
        {"o", "òóỏõọôồốổỗộơờớởỡợ", "ÒÓỎÕỌÔỒỐỔỖỘƠỜỚỞỠỢ"},
        {"u", "ùúủũụưừứửữự", "ÙÚỦŨỤƯỪỨỬỮỰ"},
        {"y", "ỳýỷỹỵ", "ỲÝỶỸỴ"},
        {"d", "đ", "Đ"},
    };
    for (const Row& row : rows) {
        const std::string lower = row.lower;
        const std::string upper = row.upper;
        std::string expected;
        for (std::size_t n = count_chars(lower); n > 0; --n) expected += row.base;
        EXPECT_EQ(fold_to_ascii(lower), expected) << lower;
        EXPECT_EQ(fold_to_ascii(upper), expected) << upper;
        // Đ and đ have no decomposition; every other letter arrives here as
        // a base letter with combining marks.
        EXPECT_EQ(fold_to_ascii(nfd(lower)), expected) << "NFD " << lower;
        EXPECT_EQ(fold_to_ascii(nfd(upper)), expected) << "NFD " << upper;
    }
}

TEST(FoldToAscii, OtherTextUnchanged) {
    struct Case {
        const char* text;
        const char* folded;
    };
    const Case cases[] = {
        {"Vùng biển Cà Mau", "vung bien ca mau"},
        {"VÙNG", "vung"},
        {"ñ ç ö ß", "ñ ç ö ß"},            // not in the table, no normalisation
        {"n\u0303", "n"},                  // but a combining mark always goes
        {"\u212A\u0130", "ki"},            // through the shared lower-casing
        {"ปลาทู 鱼 42°, zone-drawing!", "ปลาทู 鱼 42°, zone-drawing!"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(fold_to_ascii(c.text), c.folded) << c.text;
}

TEST(TruncateEllipsis, CutsByCharacters) {
    EXPECT_EQ(truncate_ellipsis("abc", 3), "abc");
    EXPECT_EQ(truncate_ellipsis("abcd", 3), "abc…");
    EXPECT_EQ(truncate_ellipsis("", 0), "");
    EXPECT_EQ(truncate_ellipsis("đường biển", 5), "đường…");
    std::string body;
    for (int i = 0; i < 9001; ++i) body += "ơ";
    const std::string cut = truncate_ellipsis(body, 9000);
    EXPECT_EQ(count_chars(cut), 9001u);
    EXPECT_EQ(cut.substr(cut.size() - 3), "…");
    EXPECT_EQ(truncate_ellipsis(body.substr(0, 9000 * 2), 9000), body.substr(0, 9000 * 2));
}

}  // namespace
}  // namespace sondrel
