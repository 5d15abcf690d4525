#include "nmea/ais_envelope.hpp"

#include <array>

#include "nmea/ais_bit_reader.hpp"
#include "nmea/nmea_line.hpp"

namespace sondrel {
namespace {

constexpr std::size_t envelope_fields = 7;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_alphanumeric(char c) {
    return is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A single digit field within [low, high], or none.
std::optional<int> digit_field(std::string_view field, int low, int high) {
    if (field.size() != 1 || !is_digit(field[0])) return std::nullopt;
    const int value = field[0] - '0';
    if (value < low || value > high) return std::nullopt;
    return value;
}

}  // namespace

std::optional<AisEnvelope> read_ais_envelope(std::string_view sentence) {
    if (nmea_checksum(sentence) != ChecksumStatus::Ok) return std::nullopt;
    // The checksum check found a '*' followed by two digits and nothing else
    // but trailing white space.
    const std::string_view body = sentence.substr(1, sentence.rfind('*') - 1);

    // The five short fields before the payload are cut from the front, the
    // fill bits from the back; a comma left inside the payload (a sentence of
    // more than seven fields) is refused by the armour check below.
    std::array<std::string_view, envelope_fields> fields;
    std::size_t field_start = 0;
    for (std::size_t n = 0; n < 5; ++n) {
        const auto comma = body.find(',', field_start);
        if (comma == std::string_view::npos) return std::nullopt;
        fields[n] = body.substr(field_start, comma - field_start);
        field_start = comma + 1;
    }
    const std::string_view rest = body.substr(field_start);
    const auto last_comma = rest.rfind(',');
    if (last_comma == std::string_view::npos) return std::nullopt;
    fields[5] = rest.substr(0, last_comma);
    fields[6] = rest.substr(last_comma + 1);

    const std::string_view address = fields[0];
    if (address.size() != 5 || !is_alphanumeric(address[0]) || !is_alphanumeric(address[1])) return std::nullopt;
    const std::string_view kind = address.substr(2);
    if (kind != "VDM" && kind != "VDO") return std::nullopt;

    AisEnvelope envelope;
    const auto fragment_count = digit_field(fields[1], 1, 9);
    if (!fragment_count) return std::nullopt;
    envelope.fragment_count = *fragment_count;
    const auto fragment_number = digit_field(fields[2], 1, envelope.fragment_count);
    if (!fragment_number) return std::nullopt;
    envelope.fragment_number = *fragment_number;

    if (!fields[3].empty()) {
        if (!digit_field(fields[3], 0, 9)) return std::nullopt;
        envelope.message_id = fields[3][0];
    }
    // The radio channel (A, B, 1, 2 or empty) is not used.

    envelope.payload = fields[5];
    if (envelope.payload.empty() || !is_six_bit_armour(envelope.payload)) return std::nullopt;

    // Some transmitters leave the fill bits empty on a sentence that needs none.
    if (!fields[6].empty()) {
        const auto fill_bits = digit_field(fields[6], 0, 5);
        if (!fill_bits) return std::nullopt;
        envelope.fill_bits = *fill_bits;
    }
    return envelope;
}

}  // namespace sondrel
