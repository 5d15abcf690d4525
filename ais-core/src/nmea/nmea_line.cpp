#include "nmea/nmea_line.hpp"

#include <cstdint>
#include <cstring>

#include "text/hex_digit.hpp"
#include "text/unicode_text.hpp"

namespace sondrel {
namespace {

// Shorter than "$GPXXX": too short to be a sentence.
constexpr std::size_t min_sentence_bytes = 6;

// Lines from the framer are printable ASCII: when neither end is a blank, no
// trimming is needed and the Unicode scan is skipped.
std::string_view trim_line(std::string_view line) {
    if (!line.empty()) {
        const auto first = static_cast<unsigned char>(line.front());
        const auto last = static_cast<unsigned char>(line.back());
        if (first > 0x20 && first < 0x7F && last > 0x20 && last < 0x7F) return line;
    }
    return trim_white_space(line);
}

// XOR of all bytes, eight at a time: this runs over every sentence, twice
// for AIS sentences (the decoder checks the checksum itself).
std::uint8_t xor_bytes(std::string_view bytes) {
    std::uint64_t wide = 0;
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + i, 8);
        wide ^= word;
    }
    wide ^= wide >> 32;
    wide ^= wide >> 16;
    wide ^= wide >> 8;
    auto sum = static_cast<std::uint8_t>(wide);
    for (; i < bytes.size(); ++i) sum ^= static_cast<std::uint8_t>(bytes[i]);
    return sum;
}

}  // namespace

std::optional<NmeaSentenceView> find_nmea_sentence(std::string_view line) {
    std::string_view rest = trim_line(line);
    while (!rest.empty()) {
        const char first = rest.front();
        if (first == '\\') {
            // A TAG block: skip to after its closing backslash.
            const auto close = rest.find('\\', 1);
            if (close == std::string_view::npos) return std::nullopt;
            rest = trim_white_space_start(rest.substr(close + 1));
            continue;
        }
        if (first != '$' && first != '!') return std::nullopt;
        if (rest.size() < min_sentence_bytes) return std::nullopt;
        return NmeaSentenceView{rest, nmea_checksum(rest)};
    }
    return std::nullopt;
}

std::optional<NmeaLine> parse_nmea_line(std::string_view line) {
    const auto found = find_nmea_sentence(line);
    if (!found) return std::nullopt;
    return NmeaLine{std::string(found->sentence), found->checksum};
}

ChecksumStatus nmea_checksum(std::string_view sentence) {
    if (sentence.empty()) return ChecksumStatus::Missing;
    const std::string_view body = sentence.substr(1);
    const auto star = body.rfind('*');
    if (star == std::string_view::npos) return ChecksumStatus::Missing;

    std::string_view digits = body.substr(star + 1);
    if (digits.size() != 2) digits = trim_white_space_end(digits);
    if (digits.size() != 2) return ChecksumStatus::Bad;
    const int high = hex_digit_value(digits[0]);
    const int low = hex_digit_value(digits[1]);
    if (high < 0 || low < 0) return ChecksumStatus::Bad;

    const std::uint8_t sum = xor_bytes(body.substr(0, star));
    return sum == high * 16 + low ? ChecksumStatus::Ok : ChecksumStatus::Bad;
}

}  // namespace sondrel
