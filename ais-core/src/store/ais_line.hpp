// The road an AIS sentence takes to the store, shared by the link worker
// and pasted text: decode it with the caller's fragment state and store the
// report it completes. Each road keeps its own rules around it (checksums,
// GPS sentences, counters, what a store error does).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "nmea/ais_decoder.hpp"
#include "store/ais_store.hpp"
#include "time/utc_time.hpp"

namespace sondrel {

struct AisLineOutcome {
    AisOutcome::Kind kind = AisOutcome::Kind::Refused;
    // For a report: its MMSI, and whether storing it added a track sample
    // (or the store's error).
    std::uint32_t mmsi = 0;
    Result<bool> stored{false};
};

// `sentence` is a classified AIS sentence (VDM, or VDO when `own`);
// `source_device_id` names the link it came from, none for pasted text.
AisLineOutcome store_ais_sentence(const AisStore& store, AisDecoderState& decoder, std::string_view sentence,
                                  bool own, UtcTime received,
                                  std::optional<std::string> source_device_id = std::nullopt);

}  // namespace sondrel
