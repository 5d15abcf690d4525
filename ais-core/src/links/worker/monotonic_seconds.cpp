#include "links/worker/monotonic_seconds.hpp"

namespace sondrel::links {

std::uint64_t monotonic_seconds() {
    // A function-local static is initialised once, thread-safely, at the
    // first call: that call fixes the origin of the count.
    static const MonotonicTime origin = MonotonicClock::now();
    const auto elapsed = MonotonicClock::now() - origin;
    if (elapsed.count() < 0) return 0;
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(elapsed).count());
}

}  // namespace sondrel::links
