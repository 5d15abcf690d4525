// The store time text: every time the three databases hold, and every time
// the commands hand back, is a UTC date-time written as
// YYYY-MM-DDTHH:MM:SS.mmmZ. SQL compares and orders these texts as plain
// text, which matches time order only because all of them have this single
// form; so a time that comes from outside is normalized to it before it is
// compared with anything stored.
//
// Reading accepts RFC 3339 (date, T/t/space, time, optional fraction, Z/z or
// a numeric offset), converts to UTC and keeps up to nanoseconds; writing
// cuts to milliseconds (never rounds, so a written time is never later than
// the moment it stands for).
#pragma once

#include "core/result.hpp"
#include "time/utc_time.hpp"

#include <string>
#include <string_view>

namespace sondrel {

// Writes a time as store time text, milliseconds cut.
std::string format_store_time(UtcTime time);

// The current time of a clock as store time text.
std::string store_time_now(const UtcClock& clock);

// Reads an RFC 3339 date-time (white space around it is ignored) and returns
// it in UTC. A text that does not parse gives
// "invalid time {text as handed in}: {reason}".
Result<UtcTime> parse_time_text(std::string_view text);

// parse_time_text, then written as store time text.
Result<std::string> normalize_time_text(std::string_view text);

}  // namespace sondrel
