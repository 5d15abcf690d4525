#include "nmea/nmea_line.hpp"

#include <cstdint>

#include "text/unicode_text.hpp"

namespace sondrel {
namespace {

// Shorter than "$GPXXX": too short to be a sentence.
constexpr std::size_t min_sentence_bytes = 6;

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

std::optional<NmeaSentenceView> find_nmea_sentence(std::string_view line) {
    std::string_view rest = trim_white_space(line);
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

    const std::string_view digits = trim_white_space_end(body.substr(star + 1));
    if (digits.size() != 2) return ChecksumStatus::Bad;
    const int high = hex_value(digits[0]);
    const int low = hex_value(digits[1]);
    if (high < 0 || low < 0) return ChecksumStatus::Bad;

    std::uint8_t sum = 0;
    for (const char c : body.substr(0, star)) sum ^= static_cast<std::uint8_t>(c);
    return sum == high * 16 + low ? ChecksumStatus::Ok : ChecksumStatus::Bad;
}

}  // namespace sondrel
