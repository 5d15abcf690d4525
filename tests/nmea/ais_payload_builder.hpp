// Builds AIS sentences bit by bit, so that a test can put exactly the raw
// value it is about into a field (a speed of 1023, a name of fill
// characters) without hunting for a real sentence that happens to hold it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace sondrel::ais_test {

// Appends "*hh" to a sentence body (start character included).
inline std::string with_checksum(const std::string& sentence) {
    unsigned sum = 0;
    for (std::size_t i = 1; i < sentence.size(); ++i) sum ^= static_cast<unsigned char>(sentence[i]);
    char digits[4];
    std::snprintf(digits, sizeof digits, "*%02X", sum);
    return sentence + digits;
}

class AisPayloadBuilder {
public:
    AisPayloadBuilder& bits(std::int64_t value, unsigned width) {
        for (unsigned i = width; i-- > 0;) bits_.push_back(((static_cast<std::uint64_t>(value) >> i) & 1u) != 0);
        return *this;
    }
    // Six-bit text: '@'..'_' are 0..31, ' '..'?' are 32..63.
    AisPayloadBuilder& text(std::string_view chars, std::size_t width_chars) {
        for (std::size_t i = 0; i < width_chars; ++i) {
            const char c = i < chars.size() ? chars[i] : '@';
            bits(c >= 64 ? c - 64 : c, 6);
        }
        return *this;
    }
    AisPayloadBuilder& zeros(std::size_t count) {
        bits_.resize(bits_.size() + count, false);
        return *this;
    }
    std::size_t size() const { return bits_.size(); }

    // The armour characters and the fill bits that pad the last one.
    std::string armour() const {
        std::string out;
        for (std::size_t at = 0; at < bits_.size(); at += 6) {
            unsigned value = 0;
            for (std::size_t i = at; i < at + 6; ++i) value = (value << 1) | (i < bits_.size() && bits_[i] ? 1u : 0u);
            out.push_back(static_cast<char>(value < 40 ? value + 48 : value + 56));
        }
        return out;
    }
    int fill_bits() const { return static_cast<int>((6 - bits_.size() % 6) % 6); }

    // One single-sentence message.
    std::string sentence(std::string_view talker_kind = "AIVDM") const {
        return with_checksum("!" + std::string(talker_kind) + ",1,1,,A," + armour() + "," +
                             std::to_string(fill_bits()));
    }

private:
    std::vector<bool> bits_;
};

// A class A position report (type 1..3) with the given raw fields.
struct ClassAFields {
    unsigned type = 1;
    std::uint32_t mmsi = 574123456;
    unsigned status = 7;
    unsigned sog = 52;                // tenths of a knot
    std::int64_t lon = 106 * 600'000;  // 1/10,000 minute
    std::int64_t lat = 10 * 600'000;
    unsigned cog = 1234;  // tenths of a degree
    unsigned heading = 123;
};

inline AisPayloadBuilder class_a_report(const ClassAFields& f) {
    AisPayloadBuilder b;
    b.bits(f.type, 6).bits(0, 2).bits(f.mmsi, 30).bits(f.status, 4).bits(-128, 8).bits(f.sog, 10).bits(0, 1);
    b.bits(f.lon, 28).bits(f.lat, 27).bits(f.cog, 12).bits(f.heading, 9).bits(60, 6).bits(0, 2).bits(0, 3);
    b.bits(0, 1).bits(0, 19);
    return b;  // 168 bits
}

}  // namespace sondrel::ais_test
