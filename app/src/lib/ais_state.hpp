// What the AIS commands share: the store of ais.sqlite3, the counters of what
// pasted NMEA text brought since start, and the fragment state of pasted
// text. A multi-sentence AIS message may be pasted in two goes, so the
// fragments wait here from one ingest to the next.
//
// Lock order: parser before the store lock and before runtime; runtime
// before the links manager's lock (ais_status reads the listening UDP port
// while it holds runtime).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "core/poisoning_mutex.hpp"
#include "nmea/ais_decoder.hpp"
#include "store/ais_store.hpp"

namespace sondrel {

inline constexpr const char* ais_runtime_lock_poisoned_text = "AIS runtime lock poisoned";
inline constexpr const char* ais_parser_lock_poisoned_text = "AIS parser lock poisoned";

// Counted from pasted text only; they only grow, and only ingest_nmea
// changes them. Never stored on disk.
struct AisRuntime {
    std::uint64_t sentences_ok = 0;
    std::uint64_t sentences_ignored = 0;
    std::optional<std::string> last_error;
};

struct AisState {
    explicit AisState(AisStore ais_store) : store(std::move(ais_store)) {}
    AisState(const AisState&) = delete;
    AisState& operator=(const AisState&) = delete;

    const AisStore store;
    PoisoningMutex<AisRuntime> runtime{AisRuntime{}, ais_runtime_lock_poisoned_text};
    PoisoningMutex<AisDecoderState> parser{AisDecoderState{}, ais_parser_lock_poisoned_text};
};

}  // namespace sondrel
