// Text helpers shared by every layer: white space as Unicode defines it,
// lengths counted in Unicode scalar values, and the lossy UTF-8 reading used
// wherever outside bytes (database text, network payloads) become JSON text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sondrel {

// True for the characters with the Unicode White_Space property
// (U+0009..000D, 0020, 0085, 00A0, 1680, 2000..200A, 2028, 2029, 202F, 205F,
// 3000). U+FEFF is not white space.
bool is_white_space(char32_t c);

// Trims White_Space characters from the ends of valid UTF-8 text. Bytes that
// are not valid UTF-8 are never trimmed.
std::string_view trim_white_space(std::string_view text);
std::string_view trim_white_space_start(std::string_view text);
std::string_view trim_white_space_end(std::string_view text);

// The number of Unicode scalar values in valid UTF-8 text.
std::size_t count_chars(std::string_view text);

// The first `max_chars` scalar values of valid UTF-8 text (all of it when
// shorter). Never cuts inside a character.
std::string_view cut_chars(std::string_view text, std::size_t max_chars);

// True when `bytes` is well-formed UTF-8 (no surrogates, no overlong forms).
bool is_valid_utf8(std::string_view bytes);

// Reads bytes as UTF-8, replacing each maximal ill-formed subsequence with
// U+FFFD (the replacement rule of the Unicode standard, as most decoders do).
std::string utf8_lossy(std::string_view bytes);

// Decodes one scalar value at `pos` of valid UTF-8 and advances `pos`.
// Returns U+FFFD and advances one byte on an ill-formed sequence.
char32_t next_char(std::string_view text, std::size_t& pos);

// Appends the UTF-8 form of a scalar value.
void append_utf8(std::string& out, char32_t c);

}  // namespace sondrel
