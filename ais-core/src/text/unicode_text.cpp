/*
 * Implements UTF-8 reading around one decoder, valid_sequence_length, which reports either a valid
 * sequence with its value or the length of the bad stretch to skip. Stepping, trimming, counting,
 * cutting, validating and lossy copying all advance by what it reports. Bad bytes therefore count
 * as one character per stretch and stop trimming at that point.
 */
#include "text/unicode_text.hpp"

namespace sondrel {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Length of the valid UTF-8 sequence at `pos`, or 0 when the bytes there do
// not start one. On 0, `bad_len` is the length of the maximal ill-formed
// prefix to replace (at least 1), as in the Unicode standard's recommended
// practice for U+FFFD substitution.
std::size_t valid_sequence_length(std::string_view s, std::size_t pos, std::size_t& bad_len,
                                  char32_t& decoded) {
    // Reads bytes as unsigned so lead-byte range tests work where char is signed.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char b0 = byte(pos);
    bad_len = 1;
    if (b0 < 0x80) {
        decoded = b0;
        return 1;
    }
    std::size_t need = 0;
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    // The narrowed second-byte ranges refuse overlong forms (E0, F0), surrogates (ED) and values
    // above U+10FFFF (F4); C0, C1, F5 to FF and stray continuation bytes reach the final else.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
    } else if (b0 == 0xE0) {
        need = 2;
        lo = 0xA0;
    } else if (b0 >= 0xE1 && b0 <= 0xEC) {
        need = 2;
    } else if (b0 == 0xED) {
        need = 2;
        hi = 0x9F;
    } else if (b0 >= 0xEE && b0 <= 0xEF) {
        need = 2;
    } else if (b0 == 0xF0) {
        need = 3;
        lo = 0x90;
    } else if (b0 >= 0xF1 && b0 <= 0xF3) {
        need = 3;
    } else if (b0 == 0xF4) {
        need = 3;
        hi = 0x8F;
    } else {
        return 0;
    }
    // The mask keeps the lead byte's payload bits: need 1 gives 0x1F, so C3 A9 decodes as (0x03 <<
    // 6) | 0x29 = 0xE9.
    char32_t value = b0 & (0x3F >> need);
    for (std::size_t k = 1; k <= need; ++k) {
        // A sequence cut off by the end replaces everything read so far as one stretch: E2 82 at
        // the end gives bad_len 2.
        if (pos + k >= s.size()) {
            bad_len = k;
            return 0;
        }
        const unsigned char b = byte(pos + k);
        const unsigned char low = k == 1 ? lo : 0x80;
        const unsigned char high = k == 1 ? hi : 0xBF;
        if (b < low || b > high) {
            // bad_len excludes the offending byte, so the caller rereads it as the start of the
            // next sequence.
            bad_len = k;
            return 0;
        }
        value = (value << 6) | (b & 0x3F);
    }
    decoded = value;
    return need + 1;
}

}  // namespace

bool is_white_space(char32_t c) {
    switch (c) {
        case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
        case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029:
        case 0x202F: case 0x205F: case 0x3000:
            return true;
        default:
            // Covers U+2000 through U+200A; U+200B and U+FEFF are not white space.
            return c >= 0x2000 && c <= 0x200A;
    }
}

char32_t next_char(std::string_view text, std::size_t& pos) {
    std::size_t bad = 1;
    char32_t c = 0;
    const std::size_t len = valid_sequence_length(text, pos, bad, c);
    if (len == 0) {
        // Skips the whole bad stretch, which can be more than one byte.
        pos += bad;
        return kReplacement;
    }
    pos += len;
    return c;
}

std::string_view trim_white_space_start(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t bad = 1;
        char32_t c = 0;
        const std::size_t len = valid_sequence_length(text, pos, bad, c);
        // Stopping at an invalid sequence keeps bad bytes and everything after them.
        if (len == 0 || !is_white_space(c)) break;
        pos += len;
    }
    return text.substr(pos);
}

std::string_view trim_white_space_end(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0) {
        // Step back to the start of the last character.
        std::size_t start = end - 1;
        // Steps back over at most three continuation bytes, the most a sequence can hold after its
        // lead.
        while (start > 0 && end - start < 4 &&
               (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
            --start;
        }
        std::size_t bad = 1;
        char32_t c = 0;
        const std::size_t len = valid_sequence_length(text, start, bad, c);
        // The sequence found must end exactly at end; a stray continuation byte or a cut-off
        // sequence stops trimming. For a trailing C2 A0 (U+00A0), start moves back to the C2, the
        // length 2 matches, and end drops by two.
        if (len != end - start || !is_white_space(c)) break;
        end = start;
    }
    return text.substr(0, end);
}

std::string_view trim_white_space(std::string_view text) {
    return trim_white_space_end(trim_white_space_start(text));
}

std::size_t count_chars(std::string_view text) {
    std::size_t count = 0;
    // Each bad stretch counts as one character, as next_char steps over it whole.
    for (std::size_t pos = 0; pos < text.size(); ++count) next_char(text, pos);
    return count;
}

std::string_view cut_chars(std::string_view text, std::size_t max_chars) {
    std::size_t pos = 0;
    // A max_chars of 0 gives an empty view; the cut always falls on a boundary next_char reached.
    for (std::size_t n = 0; n < max_chars && pos < text.size(); ++n) next_char(text, pos);
    return text.substr(0, pos);
}

bool is_valid_utf8(std::string_view bytes) {
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t bad = 1;
        char32_t c = 0;
        const std::size_t len = valid_sequence_length(bytes, pos, bad, c);
        if (len == 0) return false;
        pos += len;
    }
    return true;
}

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string utf8_lossy(std::string_view bytes) {
    // Valid input skips the sequence loop entirely.
    if (is_valid_utf8(bytes)) return std::string(bytes);  // the common case, copied whole
    std::string out;
    out.reserve(bytes.size());
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t bad = 1;
        char32_t c = 0;
        const std::size_t len = valid_sequence_length(bytes, pos, bad, c);
        if (len == 0) {
            // Each bad stretch becomes the three bytes EF BF BD, so the output can be longer than
            // the input and the reserve is only a starting size.
            append_utf8(out, kReplacement);
            pos += bad;
        } else {
            // Valid sequences are copied as their original bytes, not re-encoded from the decoded
            // value.
            out.append(bytes.substr(pos, len));
            pos += len;
        }
    }
    return out;
}

}  // namespace sondrel
