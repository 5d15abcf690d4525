// Calendar days as the model and the page write them: YYYY-MM-DD, nothing
// more. The data tools send the day to the data server and the map-view
// proposal puts it on the map's timeline, so a text that is not exactly a
// real day ("2025-02-30", "2025-6-1", "10/06/2025") is refused here rather
// than passed on.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace sondrel {

// Exactly ten bytes: four digits, "-", two digits, "-", two digits, naming
// a day that exists in the proleptic Gregorian calendar.
std::optional<std::chrono::year_month_day> read_calendar_date(std::string_view text);

// "%Y-%m-%d" of a valid day.
std::string format_calendar_date(std::chrono::year_month_day day);

// Today in the computer's local time zone.
std::chrono::year_month_day local_today();

}  // namespace sondrel
