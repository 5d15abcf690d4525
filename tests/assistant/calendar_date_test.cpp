// The strict day reader shared by the proposal and the data tools.
#include "assistant/tools/calendar_date.hpp"

#include <gtest/gtest.h>

namespace sondrel {
namespace {

using namespace std::chrono;

// Each case pairs an input with the day it must yield, or nullopt for a refusal. Only fields of
// four, two and two digits, joined by hyphens and naming a real day, pass. So 2024-02-29, a leap
// year, is read, while 2025-02-29, 2025-06-31, padding, a time part, a sign or any other separator
// is refused.
TEST(CalendarDate, ReadsOnlyRealDaysWrittenYYYYMMDD) {
    struct Case {
        const char* text;
        std::optional<year_month_day> day;
    };
    const Case cases[] = {
        {"2025-06-10", 2025y / June / 10},
        {"2024-02-29", 2024y / February / 29},
        {"0001-01-01", year{1} / January / 1},
        {"2025-02-29", std::nullopt},
        {"2025-13-01", std::nullopt},
        {"2025-00-10", std::nullopt},
        {"2025-06-31", std::nullopt},
        {"2025-6-10", std::nullopt},
        {"2025-06-1 ", std::nullopt},
        {" 2025-06-10", std::nullopt},
        {"2025-06-10T00:00", std::nullopt},
        {"10/06/2025", std::nullopt},
        {"2025/06/10", std::nullopt},
        {"+025-06-10", std::nullopt},
        {"2025-0x-10", std::nullopt},
        {"", std::nullopt},
    };
    // Streaming the text into the failure message names the case that broke.
    for (const Case& c : cases) EXPECT_EQ(read_calendar_date(c.text), c.day) << c.text;
}

TEST(CalendarDate, WritesWithZeroPadding) {
    EXPECT_EQ(format_calendar_date(2025y / June / 7), "2025-06-07");
    // A three-digit year is padded to four digits, so 987 is written 0987.
    EXPECT_EQ(format_calendar_date(year{987} / December / 31), "0987-12-31");
    // Only checks that reading today's local date succeeds.
    EXPECT_TRUE(local_today().ok());
}

}  // namespace
}  // namespace sondrel
