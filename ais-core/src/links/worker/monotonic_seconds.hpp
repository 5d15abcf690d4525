// One process-wide count of whole seconds on the monotonic clock. The rate
// rings of all links are keyed by it, so that "this second" means the same
// slot to the thread that counts and to the status reader that sums.
#pragma once

#include <chrono>
#include <cstdint>

namespace sondrel::links {

using MonotonicClock = std::chrono::steady_clock;
using MonotonicTime = MonotonicClock::time_point;

// Whole seconds since the first call in the process (0 at that call).
std::uint64_t monotonic_seconds();

}  // namespace sondrel::links
