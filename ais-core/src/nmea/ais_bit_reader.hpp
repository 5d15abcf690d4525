// Reads the bit fields of an AIS radio message from its six-bit armour.
//
// A VDM/VDO payload carries the message as printable characters, six bits
// each ('0'..'W' and '`'..'w'), the last one padded with fill bits. Fields
// are big-endian bit strings at fixed offsets; signed fields are two's
// complement of their own width. The payload comes from the outside world,
// so every read checks that the field lies inside the message: a field past
// its end reads as none, never as the bytes that follow.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sondrel {

// The six-bit value of one armour character, or -1 when the character is not
// part of the armour alphabet.
constexpr int six_bit_value(char c) {
    const auto code = static_cast<unsigned char>(c);
    if (code >= '0' && code <= 'W') return code - '0';
    if (code >= '`' && code <= 'w') return code - '`' + 40;
    return -1;
}

// True when every character belongs to the armour alphabet.
bool is_six_bit_armour(std::string_view payload);

class AisBitReader {
public:
    // `armour` must hold armour characters only (is_six_bit_armour) and stay
    // alive while the reader is used; `bit_length` is the message length
    // (6 bits per character minus the fill bits), at most 6 per character.
    AisBitReader(std::string_view armour, std::size_t bit_length);

    std::size_t bit_length() const { return bit_length_; }

    // A field of 1..32 bits as an unsigned value.
    std::optional<std::uint32_t> unsigned_field(std::size_t start, unsigned width) const {
        if (width == 0 || width > 32 || start > bit_length_ || width > bit_length_ - start) return std::nullopt;
        return field_bits(start, width);
    }
    // A field of 1..32 bits as a two's complement value of that width.
    std::optional<std::int32_t> signed_field(std::size_t start, unsigned width) const;
    // `chars` six-bit characters of AIS text (values 0..31 are '@'..'_',
    // 32..63 are ' '..'?'), exactly as sent: fill '@' and blanks included.
    std::optional<std::string> text_field(std::size_t start, std::size_t chars) const;

private:
    // The field at [start, start + width), which the caller has checked.
    std::uint32_t field_bits(std::size_t start, unsigned width) const;

    std::string_view armour_;
    std::size_t bit_length_;
};

}  // namespace sondrel
