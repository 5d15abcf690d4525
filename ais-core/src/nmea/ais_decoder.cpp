#include "nmea/ais_decoder.hpp"

#include <cstdint>
#include <utility>

#include "nmea/ais_bit_reader.hpp"
#include "nmea/ais_envelope.hpp"
#include "nmea/ais_nav_status.hpp"
#include "text/unicode_text.hpp"

namespace sondrel {
namespace {

using Kind = AisOutcome::Kind;

AisOutcome refused() { return AisOutcome{}; }

AisOutcome fragment_pending() { return AisOutcome{Kind::FragmentPending, std::nullopt, 0}; }

// Message types 1..27 are defined; every message starts with its type, a
// repeat indicator and the MMSI (38 bits).
constexpr std::uint32_t last_message_type = 27;
constexpr std::size_t header_bits = 38;

// The bits a message must have for the fields this system reads: up to the
// end of the heading (class A and B position reports) or of the name.
// Receivers do pass on messages a few bits short of the standard's length
// (a type 1 with its last five bits of radio status missing is common);
// such a message still carries every field the report needs, so only a
// message too short for those fields is refused.
constexpr std::size_t class_a_position_bits = 137;
constexpr std::size_t class_b_position_bits = 133;
// Type 5 is the exception: its fields are read by position, so a message
// that lost bits in the middle (a call sign one character short, say)
// still reaches the name's offset and would give a shifted, garbled name.
// The standard's 424 bits less the fill bits real senders drop: shorter
// than that is refused, as reference decoders do.
constexpr std::size_t static_voyage_bits = 420;
constexpr std::size_t extended_class_b_name_bits = 263;
constexpr std::size_t static_part_a_name_bits = 160;
constexpr std::size_t static_part_number_bits = 40;

// Raw values that mean "not available".
constexpr std::int32_t latitude_not_available = 91 * 600'000;    // 91 degrees in 1/10,000 minute
constexpr std::int32_t longitude_not_available = 181 * 600'000;  // 181 degrees
constexpr std::uint32_t course_not_available = 3600;             // 360.0 degrees
constexpr std::uint32_t speed_not_available = 1023;              // 102.3 knots
constexpr std::uint32_t heading_not_available = 511;

std::optional<double> degrees(std::int32_t ten_thousandths_of_minute, std::int32_t not_available) {
    if (ten_thousandths_of_minute == not_available) return std::nullopt;
    return ten_thousandths_of_minute / 600'000.0;
}

// Tenths as a value with exactly one decimal. One correctly rounded division
// already gives the double nearest to that decimal, the same value that
// scaling by ten, rounding and dividing again would give.
std::optional<double> tenths(std::uint32_t raw, std::uint32_t not_available) {
    if (raw == not_available) return std::nullopt;
    return raw / 10.0;
}

std::optional<double> whole_degrees(std::uint32_t raw, std::uint32_t not_available) {
    if (raw == not_available) return std::nullopt;
    return static_cast<double>(raw);
}

// Bit offsets of the position fields, which class A and class B reports
// place differently.
struct PositionLayout {
    std::size_t sog, lon, lat, cog, heading;
};
constexpr PositionLayout class_a_layout{50, 61, 89, 116, 128};
constexpr PositionLayout class_b_layout{46, 57, 85, 112, 124};

// The caller has checked the message length, so every field is present.
void read_position(const AisBitReader& bits, const PositionLayout& at, TargetReport& report) {
    report.lon = degrees(*bits.signed_field(at.lon, 28), longitude_not_available);
    report.lat = degrees(*bits.signed_field(at.lat, 27), latitude_not_available);
    report.cog = tenths(*bits.unsigned_field(at.cog, 12), course_not_available);
    report.sog = tenths(*bits.unsigned_field(at.sog, 10), speed_not_available);
    report.heading = whole_degrees(*bits.unsigned_field(at.heading, 9), heading_not_available);
}

std::optional<std::string> read_name(const AisBitReader& bits, std::size_t start) {
    return clean_ais_text(*bits.text_field(start, 20));
}

AisOutcome decode_message(std::string_view armour, std::size_t bit_length, bool own, UtcTime received) {
    const AisBitReader bits(armour, bit_length);
    if (bit_length < header_bits) return refused();
    const auto type = *bits.unsigned_field(0, 6);
    if (type == 0 || type > last_message_type) return refused();
    const auto needs = [bit_length](std::size_t bits_needed) { return bit_length >= bits_needed; };

    const int message_type = static_cast<int>(type);
    TargetReport report;
    report.mmsi = *bits.unsigned_field(8, 30);
    report.is_own = own;
    report.last_seen_at = received;

    switch (message_type) {
        case 1:
        case 2:
        case 3:
            if (!needs(class_a_position_bits)) return refused();
            report.ship_class = "class_a";
            read_position(bits, class_a_layout, report);
            if (const auto status = ais_nav_status_name(*bits.unsigned_field(38, 4))) {
                report.nav_status = std::string(*status);
            }
            break;
        case 5:
            if (!needs(static_voyage_bits)) return refused();
            report.ship_class = "class_a";
            report.name = read_name(bits, 112);
            break;
        case 18:
            if (!needs(class_b_position_bits)) return refused();
            report.ship_class = "class_b";
            read_position(bits, class_b_layout, report);
            break;
        case 19:
            if (!needs(extended_class_b_name_bits)) return refused();
            report.ship_class = "class_b";
            read_position(bits, class_b_layout, report);
            report.name = read_name(bits, 143);
            break;
        case 24: {
            if (!needs(static_part_number_bits)) return refused();
            report.ship_class = "class_b";
            const auto part = *bits.unsigned_field(38, 2);
            if (part == 0) {
                if (!needs(static_part_a_name_bits)) return refused();
                report.name = read_name(bits, 40);
            } else if (part != 1) {
                return refused();  // parts 2 and 3 are not defined
            }
            break;
        }
        default:
            return AisOutcome{Kind::NoReport, std::nullopt, message_type};
    }
    return AisOutcome{Kind::Report, std::move(report), message_type};
}

// The length in bits of a payload of `chars` armour characters ending in
// `fill_bits` padding bits; none when the padding is longer than the payload.
std::optional<std::size_t> payload_bits(std::size_t chars, int fill_bits) {
    const std::size_t all = chars * 6;
    if (static_cast<std::size_t>(fill_bits) > all) return std::nullopt;
    return all - static_cast<std::size_t>(fill_bits);
}

}  // namespace

AisOutcome decode_ais_payload(AisDecoderState& state, std::string_view sentence, bool own, UtcTime received) {
    const auto envelope = read_ais_envelope(sentence);
    if (!envelope) return refused();

    if (envelope->fragment_count == 1) {
        // A single-sentence message leaves a message being assembled alone:
        // receivers interleave them with the fragments of longer ones.
        const auto bits = payload_bits(envelope->payload.size(), envelope->fill_bits);
        if (!bits) return refused();
        return decode_message(envelope->payload, *bits, own, received);
    }

    if (envelope->fragment_number == 1) {
        // A first fragment starts a new message, replacing any unfinished one.
        state.collecting = true;
        state.message_id = envelope->message_id;
        state.fragment_count = envelope->fragment_count;
        state.fragments_received = 1;
        state.payload.assign(envelope->payload);
        return fragment_pending();
    }

    const bool continues = state.collecting && state.message_id == envelope->message_id &&
                           state.fragment_count == envelope->fragment_count &&
                           envelope->fragment_number == state.fragments_received + 1;
    // A fragment that does not continue the message leaves it as it is: the
    // right fragment may still come.
    if (!continues) return refused();

    state.payload.append(envelope->payload);
    state.fragments_received += 1;
    if (state.fragments_received < state.fragment_count) return fragment_pending();

    // The message is complete: decode it and empty the state, keeping the
    // payload buffer's capacity for the next message.
    const auto bits = payload_bits(state.payload.size(), envelope->fill_bits);
    AisOutcome outcome = bits ? decode_message(state.payload, *bits, own, received) : refused();
    state.collecting = false;
    state.message_id = 0;
    state.fragment_count = 0;
    state.fragments_received = 0;
    state.payload.clear();
    return outcome;
}

std::optional<std::string> clean_ais_text(std::string_view text) {
    std::string_view name = trim_white_space(text);
    while (!name.empty() && name.front() == '@') name.remove_prefix(1);
    while (!name.empty() && name.back() == '@') name.remove_suffix(1);
    name = trim_white_space(name);
    if (name.empty()) return std::nullopt;
    return std::string(name);
}

}  // namespace sondrel
