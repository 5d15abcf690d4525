/*
 * Tests the store's time text: formatting a UtcTime as UTC with exactly three fraction digits,
 * normalizing and parsing RFC 3339 input, and taking the current time from a supplied clock. The
 * at() helper builds a UtcTime from calendar fields and an optional sub-second part. Two
 * parameterized suites list accepted inputs with their normalized form and refused inputs with
 * their full error text, so that each case is checked by exact string. Normalizing accepts any
 * four-digit year, while parsing into a UtcTime is bounded by the clock's range.
 */
#include "time/store_time.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace sondrel {
namespace {

using namespace std::chrono;

// Builds the day from year, month and day, then adds the time of day and the extra duration;
// at(2025, 3, 1, 8, 5, 9, 120'999'999ns) is 08:05:09.120999999 on 2025-03-01.
UtcTime at(int y, unsigned m, unsigned d, int hh, int mm, int ss, nanoseconds extra = {}) {
    return UtcTime{sys_days{year{y} / month{m} / day{d}} + hours{hh} + minutes{mm} + seconds{ss} + extra};
}

// 120'999'999 ns is written as .120, not .121, and 59.999999999 s stays at :59.999 instead of
// rolling over into the next year.
TEST(StoreTimeText, WritesMillisecondsCutNotRounded) {
    EXPECT_EQ(format_store_time(at(2025, 3, 1, 8, 5, 9, nanoseconds{120'999'999})), "2025-03-01T08:05:09.120Z");
    EXPECT_EQ(format_store_time(at(2025, 12, 31, 23, 59, 59, nanoseconds{999'999'999})),
              "2025-12-31T23:59:59.999Z");
    EXPECT_EQ(format_store_time(at(1970, 1, 1, 0, 0, 0)), "1970-01-01T00:00:00.000Z");
    // Before 1970 the cut still goes to the earlier millisecond.
    EXPECT_EQ(format_store_time(UtcTime{} - nanoseconds{1}), "1969-12-31T23:59:59.999Z");
}

// The same year-0001 text normalizes but does not parse; the parse checks show that 1678 and the
// start of 2262 fit in a UtcTime, while 2300 does not.
TEST(StoreTimeText, TimesBeyondTheClockRangeNormalizeButDoNotParse) {
    // Query windows may name any four-digit year; a UtcTime ends in 2262.
    EXPECT_EQ(*normalize_time_text("0001-01-01T00:00:00Z"), "0001-01-01T00:00:00.000Z");
    EXPECT_EQ(parse_time_text("0001-01-01T00:00:00Z").error(),
              "invalid time 0001-01-01T00:00:00Z: input is out of range");
    EXPECT_EQ(parse_time_text("2300-01-01T00:00:00Z").error(),
              "invalid time 2300-01-01T00:00:00Z: input is out of range");
    EXPECT_TRUE(parse_time_text("2262-01-01T00:00:00Z").ok());
    EXPECT_TRUE(parse_time_text("1678-01-01T00:00:00Z").ok());
}

TEST(StoreTimeText, TakesNowFromTheGivenClock) {
    // The clock is a callable returning a UtcTime, so now can be pinned to a fixed instant, and
    // the 6 ms comes out as .006.
    const UtcClock clock = [] { return at(2026, 1, 2, 3, 4, 5, milliseconds{6}); };
    EXPECT_EQ(store_time_now(clock), "2026-01-02T03:04:05.006Z");
}

// One accepted input and the exact text it must normalize to.
struct GoodTime {
    const char* text;
    const char* normalized;
};

class ReadsRfc3339 : public ::testing::TestWithParam<GoodTime> {};

TEST_P(ReadsRfc3339, AndNormalizes) {
    auto normalized = normalize_time_text(GetParam().text);
    ASSERT_TRUE(normalized.ok()) << normalized.error();
    EXPECT_EQ(*normalized, GetParam().normalized);
}

// Offsets are taken away to reach UTC: 07:00+07:00 and 20:30-03:30 both land on midnight of
// 2025-01-01. Lower-case t and z and a space separator are accepted, whitespace around the text is
// trimmed, and fractions are cut to three digits or padded (.5 gives .500). A negative offset may
// move year 0000 forward within range.
INSTANTIATE_TEST_SUITE_P(
    StoreTimeText, ReadsRfc3339,
    ::testing::Values(GoodTime{"2025-01-01T00:00:00Z", "2025-01-01T00:00:00.000Z"},
                      GoodTime{"2025-01-01T07:00:00+07:00", "2025-01-01T00:00:00.000Z"},
                      GoodTime{"2024-12-31T20:30:00-03:30", "2025-01-01T00:00:00.000Z"},
                      GoodTime{"2025-01-01t00:00:00z", "2025-01-01T00:00:00.000Z"},
                      GoodTime{"2025-01-01 00:00:00Z", "2025-01-01T00:00:00.000Z"},
                      GoodTime{"  2025-06-15T12:34:56.7891Z\n", "2025-06-15T12:34:56.789Z"},
                      GoodTime{"2025-06-15T12:34:56.123456789123Z", "2025-06-15T12:34:56.123Z"},
                      GoodTime{"2025-06-15T12:34:56.5Z", "2025-06-15T12:34:56.500Z"},
                      GoodTime{"2024-02-29T00:00:00Z", "2024-02-29T00:00:00.000Z"},
                      GoodTime{"0000-01-01T00:00:00-00:01", "0000-01-01T00:01:00.000Z"},
                      GoodTime{"9999-12-31T23:59:59.999999Z", "9999-12-31T23:59:59.999Z"},
                      GoodTime{"2025-01-01T00:30:00+01:00", "2024-12-31T23:30:00.000Z"},
                      // A leap second reads as the first second of the next minute.
                      GoodTime{"2016-12-31T23:59:60Z", "2017-01-01T00:00:00.000Z"}));

// One refused input and the exact error it must give.
struct BadTime {
    const char* text;
    const char* error;
};

class RefusesMalformedTime : public ::testing::TestWithParam<BadTime> {};

TEST_P(RefusesMalformedTime, WithTheReason) {
    auto parsed = parse_time_text(GetParam().text);
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.error(), GetParam().error);
}

// Each error is "invalid time ", the input as given, a colon and a reason. A missing zone or time
// ends prematurely, and months, days, hours or offsets past their limits are out of range. An
// offset that moves 0000 before its start or 9999 past its end is out of range as well. An offset
// without its colon, a one-digit month, a bad separator or an empty fraction are invalid
// characters.
INSTANTIATE_TEST_SUITE_P(
    StoreTimeText, RefusesMalformedTime,
    ::testing::Values(
        BadTime{"", "invalid time : premature end of input"},
        BadTime{"yesterday", "invalid time yesterday: input contains invalid characters"},
        BadTime{" 2025-01-01 ", "invalid time  2025-01-01 : premature end of input"},
        BadTime{"2025-01-01T00:00:00", "invalid time 2025-01-01T00:00:00: premature end of input"},
        BadTime{"2025-13-01T00:00:00Z", "invalid time 2025-13-01T00:00:00Z: input is out of range"},
        BadTime{"2025-02-30T00:00:00Z", "invalid time 2025-02-30T00:00:00Z: input is out of range"},
        BadTime{"2025-01-01T24:00:00Z", "invalid time 2025-01-01T24:00:00Z: input is out of range"},
        BadTime{"2025-01-01T00:00:00+24:00", "invalid time 2025-01-01T00:00:00+24:00: input is out of range"},
        BadTime{"0000-01-01T00:00:00+00:01", "invalid time 0000-01-01T00:00:00+00:01: input is out of range"},
        BadTime{"9999-12-31T23:59:00-00:01", "invalid time 9999-12-31T23:59:00-00:01: input is out of range"},
        BadTime{"2025-01-01T00:00:00Zjunk", "invalid time 2025-01-01T00:00:00Zjunk: trailing input"},
        BadTime{"2025-01-01T00:00:00.Z", "invalid time 2025-01-01T00:00:00.Z: input contains invalid characters"},
        BadTime{"2025-01-01T00:00:00+0700", "invalid time 2025-01-01T00:00:00+0700: input contains invalid characters"},
        BadTime{"2025-1-01T00:00:00Z", "invalid time 2025-1-01T00:00:00Z: input contains invalid characters"},
        BadTime{"2025-01-01X00:00:00Z", "invalid time 2025-01-01X00:00:00Z: input contains invalid characters"}));

}  // namespace
}  // namespace sondrel
