/*
 * Builds card ids from a prefix letter, the wall-clock milliseconds and a shared counter, so ids
 * made in the same millisecond still differ by their counter.
 */
#include "assistant/tools/artifact_id.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>

namespace sondrel {
namespace {

std::atomic<std::uint64_t> artifact_counter{0};

std::string make_id(char prefix) {
    // Relaxed order is enough because fetch_add is atomic either way and only the uniqueness of
    // the count matters; the +1 makes the first id end in 1.
    const std::uint64_t number = artifact_counter.fetch_add(1, std::memory_order_relaxed) + 1;
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    return std::string(1, prefix) + std::to_string(millis) + "-" + std::to_string(number);
}

}  // namespace

std::string new_artifact_id() { return make_id('a'); }

std::string new_proposal_id() { return make_id('p'); }

}  // namespace sondrel
