// The one type for a moment in UTC across the system. Nanosecond ticks keep
// whatever precision an RFC 3339 text carries; the stores write milliseconds.
#pragma once

#include <chrono>
#include <functional>

namespace sondrel {

using UtcTime = std::chrono::sys_time<std::chrono::nanoseconds>;

// A source of "now". Code that stamps or compares times takes one, so that
// tests can fix the time; production code passes system_clock_now.
using UtcClock = std::function<UtcTime()>;

inline UtcTime system_clock_now() {
    return std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
}

}  // namespace sondrel
