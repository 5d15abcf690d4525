// Sorting sentences by what they carry. A checked sentence (nmea_line.hpp)
// is either AIS radio traffic (VDM from other vessels, VDO from the own
// transponder) for the AIS decoder, one of six GPS sentences that tell the
// own vessel's position and motion, or something this system only counts.
// The talker (the first two letters of the address) is ignored, so GP, GN,
// II and any other pair are read alike.
#pragma once

#include "nmea/nmea_fields.hpp"

#include <optional>
#include <string_view>
#include <variant>

namespace sondrel {

// What one GPS sentence contributes; every part may be absent.
struct GpsFix {
    std::optional<GpsPosition> position;
    std::optional<double> sog;      // knots
    std::optional<double> cog;      // degrees, 0 to less than 360
    std::optional<double> heading;  // degrees, 0 to less than 360

    bool operator==(const GpsFix&) const = default;
};

struct AisSentence {
    bool own = false;  // VDO: the vessel's own transponder
    bool operator==(const AisSentence&) const = default;
};

struct GpsSentence {
    GpsFix fix;
    bool operator==(const GpsSentence&) const = default;
};

struct OtherSentence {
    bool operator==(const OtherSentence&) const = default;
};

using SentenceClass = std::variant<AisSentence, GpsSentence, OtherSentence>;

// The sentence from its '$' or '!' on, checksum included.
SentenceClass classify_sentence(std::string_view sentence);

}  // namespace sondrel
