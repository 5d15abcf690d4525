// Cuts an NMEA 0183 byte stream into lines.
//
// The bytes come from UDP datagrams, TCP and gpsd connections, serial ports
// and discovery probes, in pieces of any size: a sentence may span reads, a
// read may hold many sentences, line ends may be CR, LF or CR LF or missing,
// and a serial port at the wrong baud rate delivers garbage. The framer keeps
// the unfinished line between calls and turns the stream into printable
// ASCII lines of at most 1,024 bytes. Everything it throws away is counted in
// `dropped`, which the serial baud probe uses to tell noise from NMEA.
//
// Every byte of every link passes through here: the loop appends to one line
// buffer whose capacity is reserved once, so framing never allocates per byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sondrel {

// Longest line the framer keeps; a longer line is dropped whole.
inline constexpr std::size_t max_nmea_line_bytes = 1024;

struct NmeaFramer {
    NmeaFramer() { buffer.reserve(max_nmea_line_bytes); }

    // The bytes of the line being assembled (0x20..0x7E only).
    std::string buffer;
    // Bytes thrown away so far: every byte outside 0x20..0x7E, plus the 1,024
    // buffered bytes of each overlong line.
    std::uint64_t dropped = 0;
    // The current line grew past 1,024 bytes: drop until the next line end.
    bool discarding = false;
};

// Forgets the unfinished line (a new connection starts a new stream); the
// dropped count is kept, it counts the whole life of the framer.
void reset_framer(NmeaFramer& framer);

// Receives each completed line; the view is valid only during the call.
using NmeaLineSink = std::function<void(std::string_view line)>;

// Feeds one block of bytes (one read, one datagram) through the framer and
// hands over the lines completed by it, in order. Each line is non-empty and
// holds only bytes 0x20..0x7E.
void frame_nmea_bytes(NmeaFramer& framer, std::string_view bytes, const NmeaLineSink& on_line);

// The same, collecting the lines.
std::vector<std::string> frame_nmea_bytes(NmeaFramer& framer, std::string_view bytes);
std::vector<std::string> frame_nmea_bytes(NmeaFramer& framer, std::span<const std::uint8_t> bytes);

// When the buffered line is a complete sentence (and not being discarded),
// returns it and empties the buffer; otherwise returns none and changes
// nothing. A datagram whose last sentence has no line end is thus not held
// back until the next datagram.
std::optional<std::string> flush_if_complete(NmeaFramer& framer);

// True when `bytes` has at least 4 bytes, starts with '$', '!' or a
// backslash, has '*' third from the end and ends in two hexadecimal digits.
bool is_complete_sentence(std::string_view bytes);

}  // namespace sondrel
