// Feeds arbitrary bytes to the cutter of the assistant's answer stream in
// pieces the fuzzer chooses (the first byte of the input picks the sizes),
// and every event's data to the bounded JSON reading. Nothing may crash,
// the buffer must stay within one event and its last undecided bytes, and
// cutting the same bytes whole must give the same events.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "assistant/gateway/bounded_json.hpp"
#include "assistant/gateway/event_stream_cutter.hpp"

namespace {

constexpr std::size_t kLimit = 4096;

std::vector<sondrel::StreamEvent> drain(sondrel::EventStreamCutter& cutter) {
    std::vector<sondrel::StreamEvent> events;
    while (auto event = cutter.next()) {
        if (event->data) (void)sondrel::parse_bounded_json(*event->data);
        events.push_back(std::move(*event));
    }
    return events;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t step = 1 + data[0] % 64;
    const std::string_view stream(reinterpret_cast<const char*>(data) + 1, size - 1);

    sondrel::EventStreamCutter pieces(kLimit);
    std::vector<sondrel::StreamEvent> cut;
    for (std::size_t at = 0; at < stream.size(); at += step) {
        pieces.append(stream.substr(at, step));
        for (auto& event : drain(pieces)) cut.push_back(std::move(event));
        if (pieces.buffered() > kLimit + step + 3) std::abort();
    }

    sondrel::EventStreamCutter whole(kLimit);
    whole.append(stream);
    std::vector<sondrel::StreamEvent> at_once = drain(whole);
    // A whole input may hold an oversized event that pieces skipped; both
    // report it as oversized, so the lists agree event by event.
    if (at_once != cut) std::abort();
    return 0;
}
