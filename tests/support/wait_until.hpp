// Waiting for something another thread does, with a generous limit so that
// a slow sanitizer build still passes; the condition is polled every 2 ms.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace sondrel::testing {

inline bool wait_until(const std::function<bool()>& condition,
                       std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return condition();
}

}  // namespace sondrel::testing
