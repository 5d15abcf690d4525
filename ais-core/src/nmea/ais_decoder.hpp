// Turns AIS sentences (VDM: heard on the radio, VDO: the own transponder)
// into TargetReports.
//
// A radio message may be cut into up to nine sentences; the decoder state of
// each stream (one per link, one for pasted text) collects the fragments of
// one message at a time, so fragments of different links are never joined.
// Of the 27 message types, the class A and class B position reports and the
// two static data reports become reports: position, course, speed, heading,
// navigation status and name, with the standard's "not available" values
// left absent. Every other type is recognised and counted but not reported.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "nmea/target_report.hpp"
#include "time/utc_time.hpp"

namespace sondrel {

// The fragments of the one multi-sentence message being assembled. A fresh
// (value-initialised) state holds none; assigning one empties a state.
struct AisDecoderState {
    bool collecting = false;
    char message_id = 0;     // '0'..'9', or 0 when the sentences leave it empty
    int fragment_count = 0;  // fragments the message has
    int fragments_received = 0;
    std::string payload;     // armour of the fragments received so far
};

struct AisOutcome {
    enum class Kind {
        Report,           // a complete message of type 1, 2, 3, 5, 18, 19 or 24
        NoReport,         // a complete message of another type
        FragmentPending,  // a fragment was kept; the message is not complete yet
        Refused,          // malformed, bad or missing checksum, out of sequence, undecodable
    };

    Kind kind = Kind::Refused;
    std::optional<TargetReport> report;  // present exactly when kind is Report
    int message_type = 0;                // of a complete message, else 0
};

// Decodes one sentence (from its '!' or '$' to its checksum, as the line
// parser returns it). `own` marks a VDO sentence; `received` becomes the
// report's last_seen_at.
AisOutcome decode_ais_payload(AisDecoderState& state, std::string_view sentence, bool own, UtcTime received);

// Cleans a vessel name of six-bit text: white space trimmed at both ends, '@'
// fill characters removed at either end, then trimmed again. None when
// nothing is left, so that an empty name never replaces a known one.
std::optional<std::string> clean_ais_text(std::string_view text);

}  // namespace sondrel
