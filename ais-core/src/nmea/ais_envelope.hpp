// Reads the NMEA envelope of an AIS sentence:
//   !AIVDM,<fragments>,<fragment number>,<message id>,<channel>,<payload>,<fill bits>*hh
// The envelope says how the radio message was cut into sentences and how
// many padding bits end its payload. A sentence whose envelope is not exactly
// this shape, whose checksum is missing or wrong, or whose payload holds a
// character outside the six-bit armour is refused: a decoder that guessed
// would hand the store positions made of noise.
#pragma once

#include <optional>
#include <string_view>

namespace sondrel {

struct AisEnvelope {
    int fragment_count = 1;   // 1..9
    int fragment_number = 1;  // 1..fragment_count
    // The sequential message id that ties the fragments of one message
    // together ('0'..'9'), or 0 when the sentence leaves it empty.
    char message_id = 0;
    std::string_view payload;  // armour characters only, never empty
    int fill_bits = 0;         // 0..5
};

// None when the sentence is not a well-formed VDM/VDO sentence with a good
// checksum. The payload view points into `sentence`.
std::optional<AisEnvelope> read_ais_envelope(std::string_view sentence);

}  // namespace sondrel
