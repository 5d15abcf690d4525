/*
 * Parses, formats and fetches calendar days. Parsing checks the shape byte by byte, then lets
 * year_month_day refuse days that do not exist.
 */
#include "assistant/tools/calendar_date.hpp"

#include <cstdio>
#include <ctime>

namespace sondrel {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Assumes every byte in the range is a digit, which read_calendar_date checks first.
int digits_value(std::string_view text, std::size_t from, std::size_t count) {
    int value = 0;
    for (std::size_t i = from; i < from + count; ++i) value = value * 10 + (text[i] - '0');
    return value;
}

}  // namespace

std::optional<std::chrono::year_month_day> read_calendar_date(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    // Every position except the two dashes must be an ASCII digit, so "2025-06-1a" or a leading
    // sign fails.
    for (const std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u}) {
        if (!is_digit(text[i])) return std::nullopt;
    }
    const std::chrono::year_month_day day{std::chrono::year{digits_value(text, 0, 4)},
                                          std::chrono::month{static_cast<unsigned>(digits_value(text, 5, 2))},
                                          std::chrono::day{static_cast<unsigned>(digits_value(text, 8, 2))}};
    // "2024-02-29" passes as a leap day, while "2025-02-30" or month 13 fail here.
    if (!day.ok()) return std::nullopt;
    return day;
}

std::string format_calendar_date(std::chrono::year_month_day day) {
    char buffer[16];
    // A valid day gives ten characters, well inside the 16-byte buffer; the length is taken from
    // the value snprintf returns.
    const int written = std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u", static_cast<int>(day.year()),
                                      static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
    return std::string(buffer, static_cast<std::size_t>(written));
}

std::chrono::year_month_day local_today() {
    // g++ 12 has no chrono time zones; the C library knows the local one.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // struct tm counts years from 1900 and months from 0, hence the two offsets.
    return std::chrono::year_month_day{std::chrono::year{local.tm_year + 1900},
                                       std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)},
                                       std::chrono::day{static_cast<unsigned>(local.tm_mday)}};
}

}  // namespace sondrel
