// Fuzzes the readers that take outside text on the own-ship and store-time
// paths: sentence classification with the GPS field readers, the own-ship
// fold over a stream of fixes, and the RFC 3339 reader. Besides crashes and
// sanitizer reports it traps when a reader breaks its promise: a speed
// outside 0..250, an angle outside 0..<360, a position outside the globe or
// at 0,0, or a time text that does not read back as the time it was
// written from.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "nmea/own_ship.hpp"
#include "nmea/sentence_class.hpp"
#include "time/store_time.hpp"

namespace {

using namespace sondrel;

void check_fix(const GpsFix& fix) {
    if (fix.sog && !(*fix.sog >= 0 && *fix.sog <= 250)) __builtin_trap();
    for (const auto& angle : {fix.cog, fix.heading}) {
        if (angle && !(*angle >= 0 && *angle < 360)) __builtin_trap();
    }
    if (fix.position) {
        const GpsPosition& p = *fix.position;
        if (!(std::fabs(p.lat) <= 90 && std::fabs(p.lon) <= 180)) __builtin_trap();
        if (p.lat == 0 && p.lon == 0) __builtin_trap();
    }
}

void check_time_text(std::string_view text) {
    auto normalized = normalize_time_text(text);
    if (!normalized) {
        if (normalized.error().rfind("invalid time ", 0) != 0) __builtin_trap();
        return;
    }
    auto again = normalize_time_text(*normalized);
    if (!again || *again != *normalized) __builtin_trap();
    if (auto parsed = parse_time_text(text); parsed && format_store_time(*parsed) != *normalized) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    check_time_text(input);

    OwnShipState state;
    UtcTime batch_time{};
    std::size_t start = 0;
    while (start <= input.size()) {
        std::size_t end = input.find('\n', start);
        if (end == std::string_view::npos) end = input.size();
        const std::string_view line = input.substr(start, end - start);
        start = end + 1;
        batch_time += std::chrono::milliseconds{700};
        const SentenceClass kind = classify_sentence(line);
        if (const auto* gps = std::get_if<GpsSentence>(&kind)) {
            check_fix(gps->fix);
            if (auto report = apply_gps_fix(state, gps->fix, batch_time, ~std::uint64_t{0}, 7)) {
                if (!report->lat || !report->lon || report->mmsi != 7 || !report->is_own) __builtin_trap();
            }
        }
    }
    return 0;
}
