#include "nmea/ais_bit_reader.hpp"

#include <algorithm>
#include <array>

namespace sondrel {
namespace {

// six_bit_value as a table: every payload character of every AIS sentence
// is looked up, once to validate it and again for each field it carries.
constexpr std::array<std::int8_t, 256> six_bit_table = [] {
    std::array<std::int8_t, 256> table{};
    for (int c = 0; c < 256; ++c) table[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(six_bit_value(static_cast<char>(c)));
    return table;
}();

inline int table_value(char c) { return six_bit_table[static_cast<unsigned char>(c)]; }

}  // namespace

bool is_six_bit_armour(std::string_view payload) {
    return std::all_of(payload.begin(), payload.end(), [](char c) { return table_value(c) >= 0; });
}

AisBitReader::AisBitReader(std::string_view armour, std::size_t bit_length)
    : armour_(armour), bit_length_(std::min(bit_length, armour.size() * 6)) {}

std::uint32_t AisBitReader::field_bits(std::size_t start, unsigned width) const {
    // Gather the characters that hold the field (at most 7 for 32 bits at
    // any offset: 42 bits), then cut the field out of them.
    const std::size_t end = start + width;
    const std::size_t first_char = start / 6;
    const std::size_t last_char = (end - 1) / 6;
    std::uint64_t gathered = 0;
    for (std::size_t i = first_char; i <= last_char; ++i) {
        // The mask keeps a character outside the alphabet (a broken
        // precondition) from spilling into the other bits.
        gathered = (gathered << 6) | (static_cast<std::uint64_t>(table_value(armour_[i])) & 0x3F);
    }
    const std::size_t bits_after_field = (last_char + 1) * 6 - end;
    const std::uint64_t mask = (std::uint64_t{1} << width) - 1;
    return static_cast<std::uint32_t>((gathered >> bits_after_field) & mask);
}

std::optional<std::int32_t> AisBitReader::signed_field(std::size_t start, unsigned width) const {
    const auto raw = unsigned_field(start, width);
    if (!raw) return std::nullopt;
    const std::int64_t value = *raw;
    const std::int64_t sign_bit = std::int64_t{1} << (width - 1);
    // Two's complement of `width` bits: subtract 2^width when the sign bit is set.
    return static_cast<std::int32_t>((value & sign_bit) ? value - (sign_bit << 1) : value);
}

std::optional<std::string> AisBitReader::text_field(std::size_t start, std::size_t chars) const {
    if (chars > bit_length_ / 6 || start > bit_length_ - chars * 6) return std::nullopt;
    std::string text;
    text.reserve(chars);
    for (std::size_t i = 0; i < chars; ++i) {
        const auto value = *unsigned_field(start + i * 6, 6);
        text.push_back(static_cast<char>(value < 32 ? value + 64 : value));
    }
    return text;
}

}  // namespace sondrel
