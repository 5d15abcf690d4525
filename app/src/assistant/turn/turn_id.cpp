/*
 * Builds the id of one assistant turn. make_turn_id first takes a proposed id that passes
 * is_valid_request_id after trimming, then a request id already in UUID form (lowercased).
 * Otherwise it derives a version 4 UUID from two hashes of the request id, tagged 1 and 2. The
 * default hash is SipHasher13 over the tag, the id and the current Unix time in nanoseconds, keyed
 * per thread from getrandom with the key bumped after every use; tests can pass their own
 * TurnIdHash.
 */
#include "assistant/turn/turn_id.hpp"

#include <sys/random.h>

#include <cerrno>
#include <chrono>
#include <limits>

#include "assistant/request/request_id.hpp"
#include "text/unicode_text.hpp"

namespace sondrel {
namespace {

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// A key from the system's random source. Should the source fail (it does
// not, once the system has booted), the time and the thread's address are
// still different for every thread: the id only has to differ per turn.
SipKey random_key() {
    SipKey key;
    unsigned char bytes[16];
    std::size_t filled = 0;
    // Retries on EINTR and keeps filling after short reads; any other error leaves the key partly
    // filled and takes the fallback.
    while (filled < sizeof bytes) {
        const ssize_t got = ::getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (got > 0) {
            filled += static_cast<std::size_t>(got);
        } else if (got < 0 && errno != EINTR) {
            break;
        }
    }
    if (filled < sizeof bytes) {
        static thread_local int anchor = 0;
        key.k0 = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        key.k1 = reinterpret_cast<std::uintptr_t>(&anchor);
        return key;
    }
    // Little-endian assembly: byte 0 becomes the lowest byte of k0, and byte 8 the lowest of k1.
    for (int i = 0; i < 8; ++i) {
        key.k0 |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
        key.k1 |= static_cast<std::uint64_t>(bytes[8 + i]) << (8 * i);
    }
    return key;
}

std::optional<std::int64_t> unix_nanos_now() {
    using namespace std::chrono;
    const auto since_epoch = system_clock::now().time_since_epoch();
    // Nanoseconds of a signed 64-bit number last until the year 2262.
    const auto limit = duration_cast<system_clock::duration>(nanoseconds(std::numeric_limits<std::int64_t>::max()));
    if (since_epoch > limit || since_epoch < -limit) return std::nullopt;
    return duration_cast<nanoseconds>(since_epoch).count();
}

}  // namespace

std::uint64_t turn_id_hash(std::uint8_t tag, std::string_view id, SipKey key, std::optional<std::int64_t> unix_nanos) {
    SipHasher13 hasher(key);
    hasher.write_byte(tag);
    hasher.write(id);
    // 0xFF ends the id, then a flag of 1 precedes the time, or a lone 0 marks no time, so a
    // missing time never hashes like a time value.
    hasher.write_byte(0xFF);
    if (unix_nanos) {
        hasher.write_u64_le(1);
        hasher.write_u64_le(static_cast<std::uint64_t>(*unix_nanos));
    } else {
        hasher.write_u64_le(0);
    }
    return hasher.finish();
}

std::uint64_t turn_id_hash(std::uint8_t tag, std::string_view id) {
    // One key per thread; bumping k0 after each use gives every call a different key, so hi and lo
    // differ, and so do two turns in the same nanosecond.
    static thread_local SipKey key = random_key();
    const SipKey used = key;
    ++key.k0;
    return turn_id_hash(tag, id, used, unix_nanos_now());
}

bool is_uuid_text(std::string_view text) {
    // Example: "123e4567-E89B-12d3-a456-426614174000" passes: 36 chars, dashes at 8, 13, 18 and
    // 23, and hex of either case elsewhere.
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool dash_place = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash_place ? text[i] != '-' : !is_hex_digit(text[i])) return false;
    }
    return true;
}

std::string version4_uuid_text(std::uint64_t hi, std::uint64_t lo) {
    // Sets bits 12 to 15 of hi to 4 and the top two bits of lo to binary 10, so the text reads
    // xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx with y one of 8, 9, a or b.
    hi = (hi & ~0xF000ULL) | 0x4000ULL;
    lo = (lo & ~(3ULL << 62)) | (1ULL << 63);
    static const char* const kHex = "0123456789abcdef";
    std::string digits;
    for (int shift = 60; shift >= 0; shift -= 4) digits += kHex[(hi >> shift) & 0xF];
    for (int shift = 60; shift >= 0; shift -= 4) digits += kHex[(lo >> shift) & 0xF];
    return digits.substr(0, 8) + "-" + digits.substr(8, 4) + "-" + digits.substr(12, 4) + "-" + digits.substr(16, 4) +
           "-" + digits.substr(20, 12);
}

std::string make_turn_id(const std::optional<std::string>& proposed, std::string_view request_id,
                         const TurnIdHash& hash) {
    if (proposed) {
        const std::string_view trimmed = trim_white_space(*proposed);
        if (is_valid_request_id(trimmed)) return std::string(trimmed);
    }
    if (is_uuid_text(request_id)) {
        // Lowercased so that request ids differing only in case give one turn id.
        std::string lowered(request_id);
        for (char& c : lowered) c = ascii_lower(c);
        return lowered;
    }
    return version4_uuid_text(hash(1, request_id), hash(2, request_id));
}

std::string make_turn_id(const std::optional<std::string>& proposed, std::string_view request_id) {
    return make_turn_id(proposed, request_id,
                        [](std::uint8_t tag, std::string_view id) { return turn_id_hash(tag, id); });
}

}  // namespace sondrel
