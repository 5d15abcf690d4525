#include "nmea/ais_bit_reader.hpp"

#include <algorithm>

namespace sondrel {

bool is_six_bit_armour(std::string_view payload) {
    return std::all_of(payload.begin(), payload.end(), [](char c) { return six_bit_value(c) >= 0; });
}

AisBitReader::AisBitReader(std::string_view armour, std::size_t bit_length)
    : armour_(armour), bit_length_(std::min(bit_length, armour.size() * 6)) {}

std::optional<std::uint32_t> AisBitReader::unsigned_field(std::size_t start, unsigned width) const {
    if (width == 0 || width > 32 || start > bit_length_ || width > bit_length_ - start) return std::nullopt;
    std::uint64_t value = 0;
    std::size_t bit = start;
    const std::size_t end = start + width;
    while (bit < end) {
        // Take as many bits as this character holds and the field still needs.
        const std::size_t offset = bit % 6;
        const std::size_t take = std::min<std::size_t>(6 - offset, end - bit);
        const auto sextet = static_cast<unsigned>(six_bit_value(armour_[bit / 6]));
        const unsigned bits = (sextet >> (6 - offset - take)) & ((1u << take) - 1u);
        value = (value << take) | bits;
        bit += take;
    }
    return static_cast<std::uint32_t>(value);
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
