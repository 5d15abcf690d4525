// Finds the sentence in one line and checks its checksum.
//
// Lines come from the framer (printable ASCII) and from text pasted by the
// user (any UTF-8). A line may carry white space around it and TAG blocks
// (\...\) before the sentence; their content is not used. What is left is a
// sentence from its '$' or '!' to the end of the line, checksum included.
// Whether a bad or missing checksum matters is the caller's decision.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sondrel {

enum class ChecksumStatus {
    Ok,       // a checksum is present and matches
    Missing,  // no '*' in the sentence
    Bad,      // the checksum field is malformed or does not match
};

struct NmeaLine {
    // From the start character ('$' or '!') to the end of the trimmed line.
    std::string sentence;
    ChecksumStatus checksum = ChecksumStatus::Missing;

    bool operator==(const NmeaLine&) const = default;
};

// The same result as a view into the parsed line, for callers that handle a
// sentence at once and need no copy of it.
struct NmeaSentenceView {
    std::string_view sentence;
    ChecksumStatus checksum = ChecksumStatus::Missing;
};

// None when the line holds no sentence.
std::optional<NmeaSentenceView> find_nmea_sentence(std::string_view line);
std::optional<NmeaLine> parse_nmea_line(std::string_view line);

// Checks the "*hh" checksum of a sentence that starts with '$' or '!'.
ChecksumStatus nmea_checksum(std::string_view sentence);

}  // namespace sondrel
