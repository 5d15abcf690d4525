// NMEA text that the user pastes (a saved receiver log, a copied capture):
// line by line through the line parser, the classifier and the AIS decoder
// into upsert_target, with counters that tell the user what the paste held.
// GPS sentences in pasted text are only counted as ignored: an old log must
// never move the own vessel.
#pragma once

#include "core/result.hpp"
#include "nmea/ais_decoder.hpp"
#include "store/ais_store.hpp"
#include "time/utc_time.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace sondrel {

struct IngestResult {
    std::uint32_t lines = 0;           // non-blank lines
    std::uint32_t decoded = 0;         // reports stored
    std::uint32_t samples_stored = 0;  // of those, the ones that added a track sample
    std::uint32_t ignored = 0;         // lines without a usable AIS message

    bool operator==(const IngestResult&) const = default;
};

// Larger pastes are refused whole ("NMEA text is larger than 2 MB").
inline constexpr std::size_t max_ingest_text_bytes = 2'000'000;

// Each line gets the clock's time as its received time. The decoder state is
// the caller's and carries unfinished multi-sentence messages from one call
// to the next. The first report that cannot be stored stops the ingest with
// its error; reports stored before it stay stored.
Result<IngestResult> ingest_nmea_text(const AisStore& store, AisDecoderState& decoder, std::string_view text,
                                      const UtcClock& clock = system_clock_now);

}  // namespace sondrel
