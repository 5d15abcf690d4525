#include "assistant/tools/request_fan_out.hpp"

#include <algorithm>
#include <atomic>
#include <future>
#include <memory>

#include "runtime/async_runtime.hpp"

namespace sondrel {

void run_fanned_out(const std::vector<std::function<void()>>& jobs, std::size_t max_in_flight) {
    if (jobs.empty()) return;
    const std::size_t lanes = std::clamp<std::size_t>(max_in_flight, 1, jobs.size());
    auto next = std::make_shared<std::atomic<std::size_t>>(0);
    std::vector<std::future<void>> done;
    done.reserve(lanes);
    // Each lane takes the next job as soon as its last one has finished.
    for (std::size_t lane = 0; lane < lanes; ++lane) {
        auto finished = std::make_shared<std::promise<void>>();
        done.push_back(finished->get_future());
        platform::AsyncRuntime::instance().spawn_blocking([&jobs, next, finished] {
            try {
                for (std::size_t i = next->fetch_add(1); i < jobs.size(); i = next->fetch_add(1)) jobs[i]();
                finished->set_value();
            } catch (...) {
                finished->set_exception(std::current_exception());
            }
        });
    }
    // Every lane is waited for before a failure is passed on, since the
    // jobs refer to the caller's outcomes.
    for (auto& lane : done) lane.wait();
    for (auto& lane : done) lane.get();
}

}  // namespace sondrel
