// Fuzzes the road of NMEA bytes: framing (in pieces whose sizes the input
// chooses), line parsing, checksums and AIS decoding with one decoder state
// that lives across the lines, as on a link. Also hands the raw input to the
// parser and the decoder, which must cope with bytes no framer would pass.
// Besides crashes and sanitizer reports, it traps when a framed line breaks
// the framer's promise (non-empty, printable, at most 1,024 bytes) or when an
// outcome and its report disagree.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "nmea/ais_decoder.hpp"
#include "nmea/framer.hpp"
#include "nmea/nmea_line.hpp"

namespace {

using namespace sondrel;

void check_outcome(const AisOutcome& outcome) {
    const bool is_report = outcome.kind == AisOutcome::Kind::Report;
    if (is_report != outcome.report.has_value()) __builtin_trap();
    if (is_report && outcome.report->ship_class.empty()) __builtin_trap();
}

// Random bytes almost never carry a right checksum; a sentence without one
// gets it appended so that the decoder's inner paths are reached too.
void decode_with_checksum(std::string_view sentence, AisDecoderState& state) {
    if (sentence.empty() || sentence.find('*') != std::string_view::npos) return;
    unsigned sum = 0;
    for (const char c : sentence.substr(1)) sum ^= static_cast<unsigned char>(c);
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string checked(sentence);
    checked += '*';
    checked += hex[sum >> 4];
    checked += hex[sum & 15];
    if (nmea_checksum(checked) != ChecksumStatus::Ok) __builtin_trap();
    check_outcome(decode_ais_payload(state, checked, false, UtcTime{}));
}

void handle_line(std::string_view line, AisDecoderState& state) {
    if (line.empty() || line.size() > max_nmea_line_bytes) __builtin_trap();
    for (const char c : line) {
        if (c < 0x20 || c > 0x7E) __builtin_trap();
    }
    const auto found = find_nmea_sentence(line);
    if (!found) return;
    if (found->sentence.size() < 6) __builtin_trap();
    const bool own = found->sentence.size() > 5 && found->sentence[5] == 'O';
    check_outcome(decode_ais_payload(state, found->sentence, own, UtcTime{}));
    if (found->checksum == ChecksumStatus::Missing) decode_with_checksum(found->sentence, state);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    // The raw input as one line and one sentence.
    AisDecoderState raw_state;
    (void)nmea_checksum(input);
    if (const auto found = find_nmea_sentence(input)) check_outcome(decode_ais_payload(raw_state, found->sentence, false, UtcTime{}));
    check_outcome(decode_ais_payload(raw_state, input, true, UtcTime{}));

    // The input as a stream, cut into reads whose sizes come from the bytes
    // themselves, with a flush after each read as a UDP link does.
    NmeaFramer framer;
    AisDecoderState state;
    const auto on_line = [&state](std::string_view line) { handle_line(line, state); };
    std::size_t at = 0;
    while (at < size) {
        const std::size_t piece = 1 + data[at] % 97;
        frame_nmea_bytes(framer, input.substr(at, piece), on_line);
        if (data[at] & 1) {
            if (const auto line = flush_if_complete(framer)) handle_line(*line, state);
        }
        if (framer.buffer.size() > max_nmea_line_bytes) __builtin_trap();
        at += piece;
    }
    return 0;
}
