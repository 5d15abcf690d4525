// Framing rules, applied to each byte in order:
//   CR or LF ends the line (an overlong line being discarded ends here too);
//   any other byte outside 0x20..0x7E is dropped and counted, even while
//   discarding; while discarding, printable bytes are dropped uncounted;
//   '$' or '!' first closes a complete sentence that arrived without a line
//   end; a byte that would be the 1,025th of a line drops the whole line.
#include "nmea/framer.hpp"

namespace sondrel {
namespace {

constexpr bool is_printable(unsigned char byte) { return byte >= 0x20 && byte <= 0x7E; }

constexpr bool is_hex_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// The length of the run at the start of `bytes` that the framer simply
// appends: printable bytes other than the sentence start characters.
std::size_t plain_run_length(std::string_view bytes) {
    std::size_t n = 0;
    while (n < bytes.size()) {
        const auto byte = static_cast<unsigned char>(bytes[n]);
        if (!is_printable(byte) || byte == '$' || byte == '!') break;
        ++n;
    }
    return n;
}

// Appends one printable byte to the line. The byte that would be the
// 1,025th drops the whole line: its 1,024 bytes are counted, the byte itself
// and the rest of the line up to its end are dropped uncounted.
void append_byte(NmeaFramer& framer, char byte) {
    if (framer.buffer.size() < max_nmea_line_bytes) {
        framer.buffer.push_back(byte);
        return;
    }
    framer.discarding = true;
    framer.dropped += framer.buffer.size();
    framer.buffer.clear();
}

}  // namespace

void reset_framer(NmeaFramer& framer) {
    framer.buffer.clear();
    framer.discarding = false;
}

bool is_complete_sentence(std::string_view bytes) {
    const std::size_t n = bytes.size();
    if (n < 4) return false;
    const char first = bytes[0];
    if (first != '$' && first != '!' && first != '\\') return false;
    return bytes[n - 3] == '*' && is_hex_digit(bytes[n - 2]) && is_hex_digit(bytes[n - 1]);
}

void frame_nmea_bytes(NmeaFramer& framer, std::string_view bytes, const NmeaLineSink& on_line) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte == '\r' || byte == '\n') {
            if (framer.discarding) {
                framer.discarding = false;
                framer.buffer.clear();
            } else if (!framer.buffer.empty()) {
                on_line(framer.buffer);
                framer.buffer.clear();
            }
            ++i;
            continue;
        }
        if (!is_printable(byte)) {
            ++framer.dropped;
            ++i;
            continue;
        }
        if (framer.discarding) {
            ++i;
            continue;
        }
        if (byte == '$' || byte == '!') {
            if (is_complete_sentence(framer.buffer)) {
                on_line(framer.buffer);
                framer.buffer.clear();
            }
            append_byte(framer, static_cast<char>(byte));
            ++i;
            continue;
        }
        // The common case: a run of ordinary printable bytes goes in at once.
        const std::size_t run = plain_run_length(bytes.substr(i));
        const std::size_t room = max_nmea_line_bytes - framer.buffer.size();
        if (run <= room) {
            framer.buffer.append(bytes.substr(i, run));
            i += run;
        } else {
            // Fill the line to its cap; the next byte overflows it.
            framer.buffer.append(bytes.substr(i, room));
            i += room;
            append_byte(framer, bytes[i]);
            ++i;
        }
    }
}

std::vector<std::string> frame_nmea_bytes(NmeaFramer& framer, std::string_view bytes) {
    std::vector<std::string> lines;
    frame_nmea_bytes(framer, bytes, [&lines](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

std::vector<std::string> frame_nmea_bytes(NmeaFramer& framer, std::span<const std::uint8_t> bytes) {
    const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return frame_nmea_bytes(framer, view);
}

std::optional<std::string> flush_if_complete(NmeaFramer& framer) {
    if (framer.discarding || !is_complete_sentence(framer.buffer)) return std::nullopt;
    std::string line = framer.buffer;
    framer.buffer.clear();
    return line;
}

}  // namespace sondrel
