// Running a handful of independent data requests at once from one tool call,
// never more than a fixed number at a time: each freed slot starts the next
// request in list order. The jobs run on the async runtime's blocking pool;
// the caller waits until the last has finished.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace sondrel {

inline constexpr std::size_t kMaxRequestsInFlight = 16;

// Runs every job (each writes its own outcome) with at most `max_in_flight`
// running at once, and returns when all have run.
void run_fanned_out(const std::vector<std::function<void()>>& jobs, std::size_t max_in_flight = kMaxRequestsInFlight);

}  // namespace sondrel
