// SipHash, the keyed 64-bit hash of Aumasson and Bernstein, with its number
// of compression and finalisation rounds as parameters: SipHash-2-4 is the
// published default, SipHash-1-3 the faster variant that CPython and Rust
// use for their hash tables. Debian ships no SipHash-1-3 (libsodium has only
// 2-4), and the function is a few lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace sondrel {

struct SipKey {
    std::uint64_t k0 = 0;
    std::uint64_t k1 = 0;
};

template <int CompressionRounds, int FinalizationRounds>
class SipHasher {
public:
    explicit SipHasher(SipKey key)
        : v0_(key.k0 ^ 0x736f6d6570736575ULL),
          v1_(key.k1 ^ 0x646f72616e646f6dULL),
          v2_(key.k0 ^ 0x6c7967656e657261ULL),
          v3_(key.k1 ^ 0x7465646279746573ULL) {}

    void write(std::string_view bytes) {
        for (const char c : bytes) write_byte(static_cast<std::uint8_t>(c));
    }
    void write_byte(std::uint8_t byte) {
        tail_ |= static_cast<std::uint64_t>(byte) << (8 * (length_ % 8));
        ++length_;
        if (length_ % 8 == 0) {
            compress(tail_);
            tail_ = 0;
        }
    }
    // Eight bytes, least significant first.
    void write_u64_le(std::uint64_t value) {
        for (int i = 0; i < 8; ++i) write_byte(static_cast<std::uint8_t>(value >> (8 * i)));
    }

    std::uint64_t finish() const {
        SipHasher state = *this;
        state.compress(state.tail_ | (static_cast<std::uint64_t>(state.length_ & 0xFF) << 56));
        state.v2_ ^= 0xFF;
        for (int i = 0; i < FinalizationRounds; ++i) state.round();
        return state.v0_ ^ state.v1_ ^ state.v2_ ^ state.v3_;
    }

private:
    static std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

    void round() {
        v0_ += v1_;
        v1_ = rotl(v1_, 13);
        v1_ ^= v0_;
        v0_ = rotl(v0_, 32);
        v2_ += v3_;
        v3_ = rotl(v3_, 16);
        v3_ ^= v2_;
        v0_ += v3_;
        v3_ = rotl(v3_, 21);
        v3_ ^= v0_;
        v2_ += v1_;
        v1_ = rotl(v1_, 17);
        v1_ ^= v2_;
        v2_ = rotl(v2_, 32);
    }

    void compress(std::uint64_t m) {
        v3_ ^= m;
        for (int i = 0; i < CompressionRounds; ++i) round();
        v0_ ^= m;
    }

    std::uint64_t v0_, v1_, v2_, v3_;
    std::uint64_t tail_ = 0;    // the bytes of the unfinished 8-byte word
    std::uint64_t length_ = 0;  // bytes written so far
};

using SipHasher13 = SipHasher<1, 3>;
using SipHasher24 = SipHasher<2, 4>;

}  // namespace sondrel
