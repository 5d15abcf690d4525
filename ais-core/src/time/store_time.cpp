// Store time text: writing with milliseconds cut, and the RFC 3339 reader.
//
// The reader is a small hand-written scanner rather than a format-string
// parser because its failure reasons are part of the system's messages: each
// malformed text must name why it failed ("premature end of input" when the
// text stops early, "input contains invalid characters" for a character out
// of place, "input is out of range" for a field such as month 13, "trailing
// input" for anything after the zone).
#include "time/store_time.hpp"

#include "text/unicode_text.hpp"

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>

namespace sondrel {
namespace {

using namespace std::chrono;

enum class TimeFault { too_short, invalid, out_of_range, too_long };

const char* reason_text(TimeFault fault) {
    switch (fault) {
    case TimeFault::too_short: return "premature end of input";
    case TimeFault::invalid: return "input contains invalid characters";
    case TimeFault::out_of_range: return "input is out of range";
    case TimeFault::too_long: return "trailing input";
    }
    return "bad or unsupported format string";
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A cursor over the trimmed text; each step either consumes what it expects
// or records why it could not.
class TimeScanner {
public:
    explicit TimeScanner(std::string_view text) : rest_(text) {}

    bool failed() const { return fault_.has_value(); }
    TimeFault fault() const { return *fault_; }
    bool at_end() const { return rest_.empty(); }
    char peek() const { return rest_.empty() ? '\0' : rest_.front(); }
    void skip(std::size_t n) { rest_.remove_prefix(n); }

    // Exactly `count` digits.
    int digits(std::size_t count) {
        if (failed()) return 0;
        if (rest_.size() < count) return fail(TimeFault::too_short);
        int value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (!is_digit(rest_[i])) return fail(TimeFault::invalid);
            value = value * 10 + (rest_[i] - '0');
        }
        rest_.remove_prefix(count);
        return value;
    }

    void expect(char c) {
        if (failed()) return;
        if (rest_.empty()) {
            fail(TimeFault::too_short);
        } else if (rest_.front() != c) {
            fail(TimeFault::invalid);
        } else {
            rest_.remove_prefix(1);
        }
    }

    int fail(TimeFault fault) {
        if (!fault_) fault_ = fault;
        return 0;
    }

private:
    std::string_view rest_;
    std::optional<TimeFault> fault_;
};

struct TimeFields {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    std::int64_t nanosecond = 0;
    int offset_seconds = 0;
};

// The fraction after the point: at least one digit; the first nine give
// nanoseconds and any further digits are read and ignored.
std::int64_t scan_fraction(TimeScanner& scan) {
    if (scan.at_end()) return scan.fail(TimeFault::too_short);
    if (!is_digit(scan.peek())) return scan.fail(TimeFault::invalid);
    std::int64_t value = 0;
    int used = 0;
    while (is_digit(scan.peek())) {
        if (used < 9) {
            value = value * 10 + (scan.peek() - '0');
            ++used;
        }
        scan.skip(1);
    }
    for (; used < 9; ++used) value *= 10;
    return value;
}

int scan_offset(TimeScanner& scan) {
    if (scan.failed()) return 0;
    if (scan.at_end()) return scan.fail(TimeFault::too_short);
    const char sign = scan.peek();
    if (sign == 'Z' || sign == 'z') {
        scan.skip(1);
        return 0;
    }
    if (sign != '+' && sign != '-') return scan.fail(TimeFault::invalid);
    scan.skip(1);
    const int hours = scan.digits(2);
    scan.expect(':');
    const int minutes = scan.digits(2);
    if (scan.failed()) return 0;
    if (hours > 23 || minutes > 59) return scan.fail(TimeFault::out_of_range);
    const int seconds = hours * 3600 + minutes * 60;
    return sign == '-' ? -seconds : seconds;
}

TimeFields scan_rfc3339(TimeScanner& scan) {
    TimeFields f;
    f.year = scan.digits(4);
    scan.expect('-');
    f.month = scan.digits(2);
    if (!scan.failed() && (f.month < 1 || f.month > 12)) scan.fail(TimeFault::out_of_range);
    scan.expect('-');
    f.day = scan.digits(2);
    if (!scan.failed() && (f.day < 1 || f.day > 31)) scan.fail(TimeFault::out_of_range);
    if (!scan.failed()) {
        const char separator = scan.peek();
        if (scan.at_end()) {
            scan.fail(TimeFault::too_short);
        } else if (separator == 'T' || separator == 't' || separator == ' ') {
            scan.skip(1);
        } else {
            scan.fail(TimeFault::invalid);
        }
    }
    f.hour = scan.digits(2);
    if (!scan.failed() && f.hour > 23) scan.fail(TimeFault::out_of_range);
    scan.expect(':');
    f.minute = scan.digits(2);
    if (!scan.failed() && f.minute > 59) scan.fail(TimeFault::out_of_range);
    scan.expect(':');
    f.second = scan.digits(2);
    // 60 is a leap second; it is read as the first second of the next minute.
    if (!scan.failed() && f.second > 60) scan.fail(TimeFault::out_of_range);
    if (!scan.failed() && scan.peek() == '.') {
        scan.skip(1);
        f.nanosecond = scan_fraction(scan);
    }
    f.offset_seconds = scan_offset(scan);
    if (!scan.failed() && !scan.at_end()) scan.fail(TimeFault::too_long);
    return f;
}

Error time_error(std::string_view text, const char* reason) {
    std::string message = "invalid time ";
    message.append(text);
    message += ": ";
    message += reason;
    return Error{std::move(message)};
}

// A UTC time as whole seconds since 1970 and nanoseconds: wide enough for
// every year an RFC 3339 text can name, unlike UtcTime's nanosecond ticks,
// which end in 1677 and 2262.
struct WideTime {
    sys_seconds whole;
    std::int64_t nanosecond = 0;
};

std::string format_wide(sys_seconds whole, std::int64_t millisecond) {
    const auto day_start = floor<days>(whole);
    const year_month_day date{day_start};
    const hh_mm_ss<seconds> clock_time{whole - day_start};

    const int year_number = static_cast<int>(date.year());
    std::array<char, 48> buffer{};
    // Years outside 0000..9999 carry a sign, so that such a text can still
    // be read apart from an ordinary one.
    const char* year_format = (year_number < 0) ? "-%04d" : (year_number > 9999 ? "+%d" : "%04d");
    int length = std::snprintf(buffer.data(), buffer.size(), year_format,
                               year_number < 0 ? -year_number : year_number);
    length += std::snprintf(buffer.data() + length, buffer.size() - static_cast<std::size_t>(length),
                            "-%02u-%02uT%02d:%02d:%02lld.%03lldZ",
                            static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                            static_cast<int>(clock_time.hours().count()),
                            static_cast<int>(clock_time.minutes().count()),
                            static_cast<long long>(clock_time.seconds().count()),
                            static_cast<long long>(millisecond));
    return std::string(buffer.data(), static_cast<std::size_t>(length));
}

Result<WideTime> parse_wide(std::string_view text) {
    TimeScanner scan(trim_white_space(text));
    const TimeFields f = scan_rfc3339(scan);
    if (scan.failed()) return time_error(text, reason_text(scan.fault()));

    const year_month_day date{year{f.year}, month{static_cast<unsigned>(f.month)},
                              day{static_cast<unsigned>(f.day)}};
    if (!date.ok()) return time_error(text, reason_text(TimeFault::out_of_range));
    const sys_seconds whole = sys_days{date} + hours{f.hour} + minutes{f.minute} + seconds{f.second} -
                              seconds{f.offset_seconds};
    // An offset can carry 0000-01-01 or 9999-12-31 out of the four-digit
    // years; such a time has no store time text that sorts with the others.
    const year utc_year = year_month_day{floor<days>(whole)}.year();
    if (utc_year < year{0} || utc_year > year{9999}) return time_error(text, reason_text(TimeFault::out_of_range));
    return WideTime{whole, f.nanosecond};
}

}  // namespace

std::string format_store_time(UtcTime time) {
    const auto millis = floor<milliseconds>(time);
    const auto whole = floor<seconds>(millis);
    return format_wide(whole, (millis - whole).count());
}

std::string store_time_now(const UtcClock& clock) { return format_store_time(clock()); }

Result<UtcTime> parse_time_text(std::string_view text) {
    auto wide = parse_wide(text);
    if (!wide) return std::move(wide).take_error();
    // UtcTime counts nanoseconds in 64 bits: about 1677 to 2262.
    constexpr auto earliest = floor<seconds>(UtcTime::min()) + seconds{1};
    constexpr auto latest = floor<seconds>(UtcTime::max()) - seconds{1};
    if (wide->whole < earliest || wide->whole > latest) {
        return time_error(text, reason_text(TimeFault::out_of_range));
    }
    return UtcTime{wide->whole} + nanoseconds{wide->nanosecond};
}

Result<std::string> normalize_time_text(std::string_view text) {
    auto wide = parse_wide(text);
    if (!wide) return std::move(wide).take_error();
    return format_wide(wide->whole, wide->nanosecond / 1'000'000);
}

}  // namespace sondrel
